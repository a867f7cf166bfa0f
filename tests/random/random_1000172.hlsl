cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uint(int(c) >> (a & 31))) < int(id)) {
    b += d;
    array[uint(min(int(u), int(u))) & 3] = ((id + 16777215u) + 2312329512u);
    [branch] if (int((c + b)) >= int(typed[b & 63])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((v ^ uniforms[3].z) < u) {
      array[(firstbithigh(b)) & 3] = uint(min(int((-a)), int((id + 16777215u))));
    }
  } else {
    { precise uint t = ((a < b ? a : d) / (c | 1)); b ^= t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      c += d;
      [branch] if (((firstbithigh(v)) & 3) != ((((u ^ uniforms[1].z) & 1) == 0 ? i0 : v) & 3)) { break; }
    } }
  }
  array[(v / (3714480498u | 1)) & 3] = min(max(c, 5u), (b + 65u));
  [branch] if ((((id * d) ^ (d ^ 16u)) & 1) == 0) { b += uniforms[1].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((u & 2385931722u) ^ uniforms[2].z) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((id - 2310102104u) & 3) != (max(d, b) & 3)) {
        { precise uint t = array[(b >> (b & 31)) & 3]; c = t; }
        array[uniforms[c & 3].w & 3] = id;
        { precise uint t = (d + (int(c) >= int(c) ? a : id)); c += t; }
      } else {
        { uint t = c; c = d; d = t; }
        { precise uint t = (((d & 3) != (c & 3) ? a : d) >> (3342196360u & 31)); b += t; }
        c ^= (firstbithigh(uniforms[c & 3].w));
      }
      { precise uint t = ((countbits(d)) ^ (id < id ? uniforms[0].z : d)); d += t; }
      [branch] if ((v | uniforms[1].z) >= (v % (2001413487u | 2))) {
        v ^= uint(int((uniforms[2].z * 4086915558u)) >> ((v << (v & 31)) & 31));
        b ^= (v < (id << (641u & 31)) ? (int(a) >= int(id) ? b : c) : ((id & 7) < 2 ? b : id));
        { precise uint t = (~(d << (c & 31))); b = t; }
        c ^= (-(firstbithigh(d)));
      }
    } }
    c ^= (max(id, 2958731943u) >> (uint(min(int(d), int(2u))) & 31));
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d ^= uniforms[uint(max(int(c), int(b))) & 3].w;
      u ^= uniforms[2].z;
      a += c;
      c = max(a, 2280716221u);
    } }
    [branch] if (((array[d & 3] ^ uint(min(int(id), int(d)))) & 1) == 0) {
      [forcecase] switch ((firstbitlow(d)) & 7) {
      default:
      case 6: {
        c ^= (firstbitlow((((a ^ a) & 1) == 0 ? d : id)));
        a = (countbits((c % (2352037379u | 2))));
        break;
      }
      case 3: {
        d = (b / ((uint(abs(int(a)))) | 1));
        c = max((a | d), 2705848127u);
        break;
      }
      case 0: {
        c += (uint(min(int(id), int(id))) | 3555010841u);
        { uint t = c; c = a; a = t; }
        break;
      }
      }
      d += array[b & 3];
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u ^= ((u + i0) / ((int(v) < int(i0) ? uniforms[2].z : uniforms[1].z) | 1));
        c += (uint(int(b) >> (id & 31)) % (a | 2));
        c = ((c / (65535u | 1)) & b);
        { precise uint t = (countbits((countbits(b)))); a ^= t; }
      } }
    }
    c = ((id ^ b) & uniforms[3].z);
    array[id & 3] = raw.Load(((id << (2526322970u & 31)) & 63) * 4);
  }
  [branch] if ((array[a & 3] & 3) != ((firstbitlow(b)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u += (v | 2123784409u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

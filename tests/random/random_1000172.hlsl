cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += ((id | 243970197u) << ((d & uniforms[3].z) & 31));
  array[(a ^ 32u) & 3] = uint(int((firstbitlow(id))) >> (uniforms[3].z & 31));
  [forcecase] switch ((firstbithigh(v)) & 7) {
  case 1: {
    [branch] if (int(max(a, b)) < int(source[c % 42].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[raw.Load((uniforms[3].z & 63) * 4) & 3] = array[(d & b) & 3];
    break;
  }
  case 4: {
    [forcecase] switch ((b - a) & 7) {
    case 2: {
      [branch] if ((c * 5u) >= (b + 65u)) { { precise uint t = ((float(b) * float(v)) <= (float(id) * max(float(b), float(int(b)))) ? u : 2147483648u); d += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int(min(uniforms[3].z, 2493637210u)) >= int((uniforms[0].z - uniforms[1].z))) { d += id; continue; }
        array[(b & 32u) & 3] = ((uint(abs(int(d)))) * 1279908915u);
        d ^= (source[b % 42].z - 2447719318u);
        d = uniforms[(firstbitlow(c)) & 3].w;
      } }
      break;
    }
    case 4:
    case 1: {
      { uint t = b; b = d; d = t; }
      d ^= uniforms[a & 3].w;
      break;
    }
    case 0: {
      { precise uint t = ((trunc((abs(asfloat(c))))) == (round((round(1e-3)))) ? d : 4001991932u); d ^= t; }
      break;
    }
    }
    [forcecase] switch (max(id, 1444300412u) & 7) {
    case 7: {
      { precise uint t = uint(int((trunc(float(int(d)))))); d = t; }
      [branch] if (((id & 3) != (c & 3) ? d : c) >= (id % (b | 2))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      [forcecase] switch ((d / (3237741590u | 1)) & 7) {
      case 2: {
        [branch] if (int(uint(max(int(uniforms[1].z), int(u)))) >= int((uniforms[1].z / (v | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        { uint t = b; b = c; c = t; }
        break;
      }
      case 1: {
        { uint t = d; d = b; b = t; }
        a ^= ((reversebits(d)) - (c << (u & 31)));
        break;
      }
      default:
      case 5: {
        c += (countbits(uint(max(int(b), int(1584068438u)))));
        break;
      }
      }
      break;
    }
    case 6: {
      { uint t = d; d = c; c = t; }
      [branch] if (int(((id & 3) != (c & 3) ? id : c)) < int((uint(abs(int(id)))))) {
        [branch] if (int(min(u, d)) < int((a * id))) { array[(a >> (3129073285u & 31)) & 3] = ((id & 7) < 3 ? (((a ^ b) & 1) == 0 ? a : d) : uint(min(int(d), int(641u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += uniforms[1].z;
      }
      break;
    }
    case 0: {
      a ^= ((id / (4047861724u | 1)) | (id | c));
      [branch] if (((id | a) & 3) != ((d | 1357271959u) & 3)) {
        array[(countbits(d)) & 3] = (uint(int(d) >> (id & 31)) ^ max(a, c));
        array[(c - 1u) & 3] = ((countbits(u)) * 934354742u);
        v ^= uniforms[(v | 4294967280u) & 3].w;
      } else {
        { precise uint t = ((uint(abs(int(b)))) ^ (a << (d & 31))); d ^= t; }
        c = d;
        c += ((countbits(a)) / (3673264478u | 1));
        c += (source[a % 42].w & 3u);
      }
      break;
    }
    }
    break;
  }
  }
  [branch] if (int(uint(max(int(u), int(u)))) < int((uniforms[1].z < v ? uniforms[2].z : u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((min(uniforms[3].z, d) ^ c) & 1) == 0) { b = (max(c, 586761385u) ^ typed[id & 63]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b ^= ((~c) / ((a << (641u & 31)) | 1));
  [branch] if ((((-v) ^ (v | 2123784409u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((id / (65u | 1)) & 3) != (uint(max(int(c), int(a))) & 3)) { d ^= ((-d) & max(c, d)); break; }
    [branch] if ((((c >> (a & 31)) ^ (countbits(id))) & 1) == 0) {
      { uint t = b; b = c; c = t; }
      [forcecase] switch (uint(max(int(b), int(a))) & 7) {
      case 1:
      case 6: {
        a ^= (firstbithigh(max(b, c)));
        c += ((firstbithigh(d)) * 1108736275u);
        break;
      }
      default: {
        { precise uint t = array[(c % (c | 2)) & 3]; d = t; }
        break;
      }
      }
      c = d;
      [branch] if (int((uniforms[0].z & 2147483647u)) >= int(uint(max(int(uniforms[2].z), int(2677043933u))))) { d = id; continue; }
    }
  } }
  { precise uint t = ((b / (b | 1)) % ((id - b) | 2)); b ^= t; }
  [branch] if (int(b) < int((int(d) < int(id) ? a : d))) {
    [branch] if ((u * v) >= source[u % 42].w) {
      b = (max(id, b) - 4101615315u);
      d = (~id);
      [forcecase] switch ((id * 641u) & 7) {
      case 6:
      case 2: {
        a ^= ((id & 7) < 4 ? (c / (d | 1)) : uniforms[a & 3].w);
        { uint t = b; b = d; d = t; }
        break;
      }
      case 1: {
        b ^= uint(max(int((d | b)), int(((id & 3) != (v & 3) ? b : b))));
        { precise uint t = (uint(int(float(int(id)))) % ((-a) | 2)); b = t; }
        break;
      }
      case 5: {
        { precise uint t = (array[id & 3] ^ array[c & 3]); c += t; }
        a ^= min((uniforms[1].z % (c | 2)), (b | a));
        break;
      }
      default: {
        a += c;
        d = min(array[a & 3], (((id ^ u) & 1) == 0 ? d : a));
        break;
      }
      }
      [branch] if (min(a, 31u) >= (d & d)) {
        c += uniforms[uint(min(int(id), int(id))) & 3].w;
        a += uint(max(int((int(d) < int(id) ? b : u)), int(1256635757u)));
      }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { precise uint t = array[(c + 2147483647u) & 3]; a = t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((c * id) >= min(a, b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = array[c & 3]; d += t; }
        c ^= v;
        a ^= id;
      } }
    } }
    [branch] if (((a / (65u | 1)) & 3) != ((((a ^ c) & 1) == 0 ? id : b) & 3)) {
      c ^= typed[(-d) & 63];
      [forcecase] switch (max(u, u) & 7) {
      case 3: {
        { precise uint t = ((id % (c | 2)) < a ? uint(int(a) >> (b & 31)) : (a | 3u)); a = t; }
        b ^= (int(uint(min(int(d), int(d)))) >= int(uint(max(int(d), int(b)))) ? array[id & 3] : (a < id ? a : id));
        break;
      }
      case 0: {
        a += b;
        break;
      }
      }
      d = c;
      { precise uint t = b; c += t; }
    } else {
      a = (firstbitlow(uniforms[id & 3].w));
    }
  }
  d += (~uint(min(int(a), int(v))));
  b = ((a - v) % (uniforms[uniforms[0].z & 3].w | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 26) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 24) % 42];
  result[id] = r;
}

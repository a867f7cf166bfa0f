cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (array[v & 3] >= uint(min(int(a), int(v)))) {
    b += b;
  } else {
    [forcecase] switch ((v & 3985618127u) & 7) {
    case 1:
    case 2: {
      [branch] if ((max(c, 16777215u) & 3) != (v & 3)) {
        v ^= ((uniforms[0].z - v) | 1530300201u);
        d ^= u;
      }
      break;
    }
    case 6:
    case 3: {
      a = c;
      break;
    }
    default: {
      d ^= ((((id ^ v) & 1) == 0 ? c : b) | (uniforms[2].z + a));
      break;
    }
    }
    [forcecase] switch ((reversebits(a)) & 7) {
    case 0:
    case 2:
    case 1:
    case 4: {
      { precise uint t = (int((a / (4294967295u | 1))) < int(id) ? array[d & 3] : (c % (2262193969u | 2))); c += t; }
      [branch] if (b < (int(c) >= int(c) ? a : c)) {
        { precise uint t = a; d += t; }
        { uint t = d; d = a; a = t; }
        c ^= (array[c & 3] - 5u);
      }
      break;
    }
    }
    v += ((v % (u | 2)) & (~v));
  }
  [branch] if ((((c * 682862851u) ^ c) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        { precise uint t = (~(v << (c & 31))); a ^= t; }
        [branch] if ((uniforms[0].z / (16777215u | 1)) >= (-u)) { d += uint(min(int(max(a, u)), int((a >> (a & 31))))); break; }
        { precise uint t = (d >> (641u & 31)); a ^= t; }
        { precise uint t = ((id & 7) < 5 ? (((v ^ a) & 1) == 0 ? b : d) : a); b = t; }
      } }
      [branch] if (uniforms[v & 3].w >= (i1 ^ i1)) { a ^= (v / (raw.Load((d & 63) * 4) | 1)); continue; }
    } }
    a ^= typed[uniforms[d & 3].w & 63];
  } }
  array[(firstbitlow(a)) & 3] = u;
  array[(b / (b | 1)) & 3] = c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

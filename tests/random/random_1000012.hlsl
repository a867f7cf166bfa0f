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
  u ^= (reversebits((countbits(u))));
  v ^= uint(max(int(min(v, v)), int(typed[uniforms[0].z & 63])));
  [branch] if ((v & 3) != ((u & uniforms[2].z) & 3)) {
    c += (array[a & 3] ^ (v % (id | 2)));
    b = (d / ((c * a) | 1));
    array[d & 3] = (source[b % 42].y / (d | 1));
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      c = (uint(int(uniforms[3].z) >> (b & 31)) % (array[d & 3] | 2));
      array[uint(max(int(u), int(531039136u))) & 3] = b;
      array[array[a & 3] & 3] = ((id & 7) < 3 ? ((id & 7) < 2 ? b : a) : (a & d));
      [forcecase] switch ((c % (b | 2)) & 7) {
      case 1: {
        [branch] if (v >= v) { break; }
        break;
      }
      case 6: {
        [branch] if (int((id << (id & 31))) >= int(uint(int(d) >> (65535u & 31)))) { a += uint(int((a - d)) >> (1298694421u & 31)); break; }
        break;
      }
      case 0: {
        a = (array[uniforms[3].z & 3] * 641u);
        break;
      }
      case 2: {
        b = (firstbithigh(c));
        c += array[(int(a) < int(d) ? a : d) & 3];
        break;
      }
      case 5: {
        b = array[array[d & 3] & 3];
        break;
      }
      }
    } }
    [branch] if (int(typed[i0 & 63]) >= int((v - i0))) { continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

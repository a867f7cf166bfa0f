cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= typed[(b & 1170041553u) & 63];
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    v += (firstbitlow((i0 / (i0 | 1))));
    b ^= (uint(int(u) >> (16777215u & 31)) >> ((-u) & 31));
    [branch] if (((c ^ a) & 1) == 0) {
      [branch] if (((uint(int(uniforms[1].z) >> (2796131268u & 31)) ^ (u - i0)) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (int(b) >= int(uniforms[a & 3].w)) { c = array[(((id ^ uniforms[0].z) & 1) == 0 ? b : d) & 3]; continue; }
      } }
      d = ((id | c) * (((v ^ i0) & 1) == 0 ? c : d));
    } else {
      a = id;
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((id & 7) < 5) { array[max(id, a) & 3] = ((uint(min(int(a), int(2147483647u))) & 3) != (uint(min(int(d), int(d))) & 3) ? (id ^ a) : raw.Load((a & 63) * 4)); break; }
    [branch] if ((uniforms[3].z ^ uniforms[3].z) >= texels.Load(int3(u & 7, i0 & 7, 0)).w) {
      [forcecase] switch ((i0 < a ? a : d) & 7) {
      case 0:
      default: {
        { precise uint t = uint(min(int(uniforms[1].z), int(c))); a ^= t; }
        [branch] if (int((d | c)) >= int((d | c))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3:
      case 7:
      case 5: {
        d ^= uint(min(int((firstbithigh(c))), int((v / (2u | 1)))));
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d ^= (raw.Load((b & 63) * 4) ^ d);
        { precise uint t = ((a / (v | 1)) % ((i0 ^ c) | 2)); b = t; }
        array[(c + id) & 3] = raw.Load((min(b, d) & 63) * 4);
        b += a;
      } }
      [branch] if (((min(u, u) ^ (firstbithigh(i0))) & 1) == 0) {
        { precise uint t = uint(saturate(float(d)) * 255.0); d += t; }
        d ^= uint(int(uint(int(image.SampleLevel(nearest, (float2(c & 7, id & 7) + 0.5) / 8.0, 0).w))) >> (2255733915u & 31));
      }
    } else {
      { precise uint t = array[(i0 - u) & 3]; a ^= t; }
      [branch] if (((v ^ (i0 | uniforms[2].z)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (uint(max(int(d), int(d))) >= d) { { precise uint t = (min(id, d) << ((b & 2316314032u) & 31)); c ^= t; } continue; }
      } }
    }
  } }
  u += (v >> ((u + uniforms[0].z) & 31));
  a = ((countbits(a)) + d);
  array[(d | b) & 3] = id;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    c += (int((a | 1865801212u)) >= int((c + 274555627u)) ? (id ^ b) : c);
    [branch] if (int((u << (i0 & 31))) >= int(raw.Load((u & 63) * 4))) {
      [branch] if (((uniforms[0].z % (i0 | 2)) & 3) != ((i0 & 1806878057u) & 3)) { { precise uint t = uint(int((int(a) >= int(d) ? id : a)) >> (2973955793u & 31)); a ^= t; } continue; }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        d ^= array[(countbits(id)) & 3];
        [branch] if (uniforms[0].z < i1) { break; }
        [branch] if ((c | 2555193146u) >= b) { continue; }
        array[(b << (4014546655u & 31)) & 3] = uint(max(int(((a & 3) != (a & 3) ? c : b)), int((a >> (c & 31)))));
      } }
      [branch] if (((uint(min(int(u), int(v))) ^ (v | v)) & 1) == 0) { break; }
    } else {
      c = uint(min(int(i0), int((d % (v | 2)))));
      { precise uint t = id; d += t; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 16) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 13) % 42];
  result[id] = r;
}

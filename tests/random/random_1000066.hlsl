cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (b & 7) {
  case 6: {
    { precise uint t = uint(min(int((d * b)), int((c + c)))); b += t; }
    a ^= source[min(b, 641u) % 42].y;
    break;
  }
  case 0:
  default: {
    array[id & 3] = ((c < id ? uniforms[0].z : id) + typed[b & 63]);
    { uint old; InterlockedExchange(slots[id], array[d & 3], old); b ^= old; }
    break;
  }
  case 2: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a = id;
      a += b;
      array[texels.Load(int3(b & 7, d & 7, 0)).w & 3] = ((int(c) >= int(id) ? a : c) << (b & 31));
    } }
    break;
  }
  case 5: {
    c += (max(u, 32u) << ((u / (uniforms[2].z | 1)) & 31));
    [forcecase] switch (uniforms[uniforms[0].z & 3].w & 7) {
    case 5:
    case 4:
    case 3:
    default: {
      [branch] if ((((a ^ d) ^ (id ^ id)) & 1) == 0) {
        { precise uint t = source[(b | c) % 42].y; d ^= t; }
      } else {
        { precise uint t = uint(max(double(int(a)), -4294967296.5)); b ^= t; }
        c ^= (countbits((b % (b | 2))));
        u ^= ((u < v ? u : u) < (u ^ 35348235u) ? (-uniforms[2].z) : (v % (2328220033u | 2)));
      }
      break;
    }
    }
    break;
  }
  case 3: {
    a ^= (uint(min(int(id), int(b))) & id);
    { precise uint t = (source[b % 42].w + uint(max(int(u), int(c)))); a += t; }
    break;
  }
  }
  array[(id * v) & 3] = uint(min(int(a), int(64u)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (int(typed[d & 63]) < int((countbits(c)))) {
        [branch] if (u >= v) { u ^= (countbits(v)); continue; }
      } else {
        d ^= (uniforms[c & 3].w ^ 2787735640u);
        a ^= (uint(abs(int(((c & 3) != (c & 3) ? id : b)))));
        { uint old; InterlockedExchange(slots[id], (d - c), old); b ^= old; }
      }
      b ^= (a % (max(a, d) | 2));
      { precise uint t = uint(int(image.SampleLevel(nearest, (float2((id >> (id & 31)) & 7, (c * 2782383958u) & 7) + 0.5) / 8.0, 0).z)); a = t; }
    } }
    [branch] if (((i0 << (u & 31)) & 3) != (uint(max(int(u), int(4190542129u))) & 3)) { continue; }
    { precise uint t = c; d ^= t; }
    [branch] if ((uniforms[0].z / (i0 | 1)) >= (uniforms[3].z / (uniforms[0].z | 1))) { continue; }
  } }
  { uint old; InterlockedExchange(slots[id], (firstbitlow(uniforms[1].z)), old); d ^= old; }
  array[a & 3] = (countbits((a + a)));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((c & 3) != (max(c, 1951394092u) & 3)) {
      [branch] if (int(uniforms[v & 3].w) < int(min(uniforms[3].z, i0))) { break; }
      [branch] if (int(max(id, 5u)) >= int(uint(max(int(a), int(2697871132u))))) {
        [branch] if ((id & 7) < 6) { v ^= u; continue; }
      }
    } else {
      { precise uint t = ((firstbitlow(d)) << (3046635524u & 31)); b += t; }
      [branch] if (i0 < raw.Load((u & 63) * 4)) {
        v += (~(u << (u & 31)));
        c = uint(min(int(uint(min(int(c), int(16777215u)))), int(uniforms[b & 3].w)));
        { precise uint t = (firstbitlow((double(int(id)) != double(int(d)) ? c : 3624305966u))); c = t; }
        { precise uint t = uint(min(int(u), int(d))); b += t; }
      } else {
        [branch] if ((u * 0u) >= (i0 << (v & 31))) { break; }
        [branch] if ((d - 1776408157u) >= a) { break; }
        [branch] if (int(min(b, d)) < int(min(c, 2380197184u))) { continue; }
      }
      { uint t = b; b = d; d = t; }
    }
    a = (a ^ (int(d) >= int(v) ? d : id));
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      a = a;
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

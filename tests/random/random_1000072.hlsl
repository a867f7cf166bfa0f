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
  b = ((firstbitlow(id)) >> (b & 31));
  [branch] if (min(v, u) < uniforms[uniforms[2].z & 3].w) {
    v ^= (min(u, uniforms[1].z) / (2021197015u | 1));
    c = ((firstbitlow(id)) % ((b % (433354249u | 2)) | 2));
    [branch] if ((u ^ u) >= (firstbitlow(u))) {
      { precise uint t = uint((float(id & 0xFFFF) * 0.25)); c += t; }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (i0 < uint(min(int(i0), int(u)))) { continue; }
        c = (d * 2147483647u);
        [branch] if ((id & 7) < 5) { { uint t = c; c = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = uint(int(max(float(int(c)), max((float(a & 0xFFFF) * 0.25), (float(c & 0xFFFF) * 0.25))))); a += t; }
      } }
      array[(c < b ? b : u) & 3] = max((b | b), uniforms[d & 3].w);
    } else {
      v += (uint(int(u) >> (uniforms[1].z & 31)) << (u & 31));
    }
  } else {
    { precise uint t = ((u * uniforms[3].z) ^ 4055371134u); b += t; }
    v += uniforms[(int(v) >= int(v) ? v : v) & 3].w;
    [branch] if ((uniforms[0].z + d) >= v) {
      { precise uint t = uint(int(float(c))); c ^= t; }
    } else {
      [forcecase] switch (a & 7) {
      case 2: {
        c ^= (array[c & 3] << ((d | c) & 31));
        a = d;
        break;
      }
      case 5: {
        v ^= ((countbits(uniforms[3].z)) + uniforms[0].z);
        a += (uint(int(v) >> (2569743169u & 31)) << (647855106u & 31));
        break;
      }
      default: {
        c = d;
        break;
      }
      case 1: {
        u += uniforms[0].z;
        b = array[raw.Load((a & 63) * 4) & 3];
        break;
      }
      }
      d += uint(min(int((d ^ 2147135814u)), int(min(a, 4294967280u))));
      [branch] if (v >= (id - a)) {
        array[min(a, 1978500977u) & 3] = a;
      } else {
        c = ((reversebits(u)) * 2147483647u);
        v = uint(int(uint(int(uniforms[3].z) >> (3798572589u & 31))) >> (3457968213u & 31));
        c ^= (raw.Load((uniforms[2].z & 63) * 4) ^ 3773990480u);
      }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((a / (1257873972u | 1)) >= uint(int(c) >> (3u & 31))) {
        [branch] if (int(u) < int(uniforms[u & 3].w)) { { precise uint t = uint((max(float(int(d)), float(c)) * (float(int(a)) * -1.0 + (float(d & 0xFFFF) * 0.25)) + (abs(float(b))))); a ^= t; } break; }
      } else {
        array[texels.Load(int3(c & 7, d & 7, 0)).x & 3] = (uint(abs(int(uniforms[a & 3].w))));
        [branch] if (int((((v ^ uniforms[0].z) & 1) == 0 ? uniforms[0].z : u)) >= int((i0 ^ v))) { continue; }
        { precise uint t = uint(((round(asfloat(b))) * float(d) + image.SampleLevel(nearest, (float2(a & 7, i0 & 7) + 0.5) / 8.0, 0).z)); a += t; }
        { precise uint t = (min(min(asfloat(uniforms[3].z), float(int(c))), ((float(c & 0xFFFF) * 0.25) + (float(id & 0xFFFF) * 0.25))) != max((round(float(int(b)))), (frac(abs(float(int(id)))))) ? c : 550700662u); a = t; }
      }
    } }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((countbits(b))) < int((c | 2555193146u))) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = ((i0 << (i0 & 31)) / ((c + b) | 1)); d = t; }
      } }
    }
    [branch] if (int(v) >= int((uint(abs(int(u)))))) {
      [branch] if (c >= (a ^ c)) { c ^= a; continue; }
      [branch] if (int(v) >= int((d >= b ? id : v))) {
        [branch] if (int((a * 2267973164u)) < int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = ((i0 << (v & 31)) << (max(u, u) & 31));
      } else {
        b = (firstbitlow(a));
        [branch] if ((id & 7) < 6) { break; }
      }
      { precise uint t = uint((((float(id & 0xFFFF) * 0.25) * float(d)) * (asfloat(i0) + -0.0))); c += t; }
    }
    { precise uint t = uint(max((round((image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).z - -1.0))), (floor((float(int(d)) + asfloat(a)))))); c = t; }
  } }
  { precise uint t = (uint(int(id) >> (a & 31)) - 3284434801u); a += t; }
  { precise uint t = uniforms[a & 3].w; a += t; }
  v += uint(max(int((uniforms[0].z + uniforms[2].z)), int(2693686619u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 9) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 9) % 42];
  result[id] = r;
}

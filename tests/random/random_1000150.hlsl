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
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { uint t = d; d = a; a = t; }
    array[(d << (a & 31)) & 3] = uint(int(image.SampleLevel(nearest, (float2(uniforms[a & 3].w & 7, uint(min(int(a), int(b))) & 7) + 0.5) / 8.0, 0).z));
    [branch] if (max(c, 1860972906u) < c) { break; }
  } }
  [branch] if (int(uint(max(int(u), int(v)))) >= int((uniforms[2].z % (v | 2)))) {
    { uint t = d; d = c; c = t; }
    a = min((b % (c | 2)), (a | a));
  } else {
    c = (-source[d % 42].x);
    a ^= d;
    [branch] if ((((u - 3559682728u) ^ ((u & 3) != (uniforms[0].z & 3) ? u : uniforms[3].z)) & 1) == 0) {
      [branch] if (((c << (953815789u & 31)) & 3) != (d & 3)) { d += ((u ^ b) << (min(uniforms[3].z, d) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int(c) >= int(d)) { a ^= (reversebits(uint(int(image.SampleLevel(nearest, (float2(v & 7, b & 7) + 0.5) / 8.0, 0).w)))); continue; }
        array[min(u, c) & 3] = (-u);
        u = uint(int((v + uniforms[2].z)) >> (3235103726u & 31));
      } }
      u += texels.Load(int3(uint(max(int(uniforms[3].z), int(u))) & 7, uniforms[2].z & 7, 0)).z;
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((c / (2u | 1)) < (c >> (1339104768u & 31))) {
        { uint t = c; c = b; b = t; }
        [branch] if ((min(d, b) & 3) != (d & 3)) { c += id; break; }
        [branch] if (min(id, 255u) < array[c & 3]) { { uint t = b; b = c; c = t; } break; }
        [branch] if (max(i0, v) >= uniforms[3].z) { v += v; continue; }
      } else {
        u = typed[uniforms[3].z & 63];
      }
      [branch] if (int(raw.Load((b & 63) * 4)) < int(array[id & 3])) { c ^= ((-b) & 1068571151u); break; }
      a = ((a % (id | 2)) & (id << (d & 31)));
      c ^= (id % (a | 2));
    } }
  }
  [branch] if ((id & 7) < 5) {
    array[uint(int(u) >> (3037833629u & 31)) & 3] = ((b & b) ^ 1122559480u);
    c = (reversebits(b));
  } else {
    { uint old; InterlockedOr(slots[id], a, old); c ^= old; }
    [branch] if ((v + 411862307u) >= (uniforms[2].z - 64u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d += uniforms[0].z;
    u = uniforms[v & 3].w;
  }
  { uint t = b; b = c; c = t; }
  b ^= ((((v << (a & 31)) ^ (id + 3676845472u)) & 1) == 0 ? uniforms[id & 3].w : (c << (2283624811u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

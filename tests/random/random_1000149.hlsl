cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((id << (uniforms[2].z & 31))) < int(array[b & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    d = ((i0 & v) ^ (b / (c | 1)));
    { precise uint t = u; d = t; }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { precise uint t = (a >> ((c - 32u) & 31)); c ^= t; }
      [branch] if ((id >> (5u & 31)) >= typed[uniforms[2].z & 63]) { break; }
    } }
    [branch] if (((uniforms[3].z - i0) & 3) != (uniforms[2].z & 3)) { break; }
    [branch] if ((id < i0 ? id : d) >= uint(int(c) >> (641u & 31))) {
      [branch] if ((id & 7) < 1) {
        b = id;
        d += array[(d & 4181564707u) & 3];
      } else {
        b ^= uint(int(uint(int(d) >> (a & 31))) >> (641u & 31));
        c = ((countbits(b)) - uint(min(int(b), int(1727301924u))));
        array[uint(max(int(id), int(v))) & 3] = ((reversebits(b)) - 2u);
      }
    }
  } }
  a = (u - uint(int(b) >> (a & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += uniforms[c & 3].w;
  array[(reversebits(id)) & 3] = (uint(int(uniforms[2].z) >> (d & 31)) >> (64u & 31));
  a = (countbits(id));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((uniforms[1].z / (4294967295u | 1))) >= int((u - 3147775887u))) {
      [branch] if (int(uniforms[i0 & 3].w) < int((uniforms[2].z | uniforms[0].z))) { break; }
      array[min(a, b) & 3] = (array[c & 3] | (c ^ uniforms[0].z));
      [branch] if (((i0 ^ (int(u) < int(i0) ? u : v)) & 1) == 0) { { precise uint t = max(array[a & 3], id); a ^= t; } continue; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b = array[uniforms[v & 3].w & 3];
        c = uint(min(int(id), int(2835103150u)));
        c ^= ((uniforms[0].z % (d | 2)) % ((d << (2251999879u & 31)) | 2));
        { precise uint t = uint(min(int((id + u)), int(1876148518u))); b += t; }
      } }
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { uint t = b; b = c; c = t; }
        [branch] if (int(uint(max(int(v), int(u)))) >= int((v % (i1 | 2)))) { c += ((id | c) >> (3179724843u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= uint(min(int(min(v, 16777215u)), int((countbits(u)))));
      } }
      [branch] if ((((b ^ d) ^ id) & 1) == 0) { break; }
      [branch] if ((b % (d | 2)) < d) { c += (firstbitlow((id * c))); continue; }
    }
    array[(firstbithigh(a)) & 3] = ((id - id) & 2986836260u);
    [branch] if (uniforms[v & 3].w < u) { d += array[uint(min(int(c), int(a))) & 3]; continue; }
  } }
  c ^= max((c & c), (a / (3671205015u | 1)));
  { precise uint t = u; d ^= t; }
  [branch] if (int(uint(max(int(v), int(b)))) >= int(uniforms[3].z)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = (uint(min(int(b), int(b))) >> (2502008190u & 31)); a ^= t; }
      } }
      [branch] if (int(uniforms[c & 3].w) < int((c % (4193427183u | 2)))) { break; }
      array[(a % (4176965523u | 2)) & 3] = uint(int((reversebits(u))) >> (3883660789u & 31));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((d >> (1286642492u & 31))) < int(u)) { d = uint(int(b) >> (2435355671u & 31)); continue; }
        b = uint(max(int((uint(abs(int(a))))), int(min(u, id))));
        c ^= (d / (1882097684u | 1));
      } }
    } }
    { precise uint t = ((c | id) ^ array[id & 3]); d += t; }
    [branch] if (((firstbithigh(u)) & 3) != ((int(v) >= int(u) ? uniforms[1].z : u) & 3)) { { precise uint t = (array[u & 3] - a); d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 37) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

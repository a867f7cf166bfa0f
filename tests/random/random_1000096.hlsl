// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = ((ceil(min(float(int(d)), 65536.0))) > ((frac(abs((float(c & 0xFFFF) * 0.25)))) * (float(a & 0xFFFF) * 0.25)) ? d : 3655509790u); c = t; }
  array[(d - 3u) & 3] = (countbits(array[c & 3]));
  [branch] if ((uniforms[2].z | 2192488644u) < v) {
    { precise uint t = uint(max((-(float(c) * float(int(b)))), (asfloat(id) + (-asfloat(d))))); c ^= t; }
    [branch] if ((((d % (c | 2)) ^ (~d)) & 1) == 0) {
      { uint t = b; b = a; a = t; }
      { precise uint t = b; c = t; }
      [branch] if (int(uint(min(int(id), int(641u)))) < int((a / (b | 1)))) {
        b += uint(int((reversebits(a))) >> (1u & 31));
      } else {
        { uint t = a; a = d; d = t; }
      }
      v += uniforms[2].z;
    } else {
      [branch] if (((uint(int(id) >> (c & 31)) ^ max(b, b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((id & 3u) & 3) != ((b % (a | 2)) & 3)) {
        { precise uint t = (float(c) == float(a) ? d : 612070864u); d ^= t; }
      } else {
        a ^= (uint(abs(int((c % (b | 2))))));
        { precise uint t = uint((round(min(2.5e9, (float(id & 0xFFFF) * 0.25))))); c = t; }
        a = ((id - id) & 2986836260u);
        { precise uint t = uint((abs(asfloat(a)))); a += t; }
      }
      b = ((c ^ u) + c);
    }
    { uint t = d; d = a; a = t; }
  }
  v = (min(v, 4067070298u) << ((v % (u | 2)) & 31));
  { precise uint t = uint(int((min(float(int(b)), 65536.0) + ((float(a & 0xFFFF) * 0.25) + float(c))))); a ^= t; }
  [branch] if ((firstbithigh(d)) >= array[c & 3]) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch (b & 7) {
      default: {
        { precise uint t = ((id & 7) < 5 ? (uniforms[3].z / (d | 1)) : uint(max(int(c), int(u)))); d ^= t; }
        break;
      }
      case 5: {
        c += ((id - id) / ((c % (id | 2)) | 1));
        break;
      }
      case 3: {
        v = ((i0 | u) ^ ((u & 3) != (u & 3) ? i0 : i0));
        array[(countbits(b)) & 3] = uint(max(int((d | id)), int((b | b))));
        break;
      }
      case 0: {
        [branch] if ((((c * id) ^ (a | 4294967295u)) & 1) == 0) { break; }
        array[(uint(abs(int(a)))) & 3] = (reversebits((b / (2147483648u | 1))));
        break;
      }
      }
      { uint t = b; b = a; a = t; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { uint t = c; c = d; d = t; }
        d = (b & 4162108920u);
        [branch] if (((((u ^ i1) & 1) == 0 ? u : v) & 3) != ((i0 * 2u) & 3)) { continue; }
      } }
      v ^= max((i0 ^ uniforms[3].z), 3587137847u);
    } }
    u ^= uint(int(min(v, v)) >> (1696353302u & 31));
  }
  u = ((v << (uniforms[1].z & 31)) / ((uniforms[3].z * u) | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 30) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 3) % 42];
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v += uint(max(int(max(uniforms[3].z, 32u)), int(4162010555u)));
  a = uniforms[raw.Load((a & 63) * 4) & 3].w;
  b ^= ((a - d) - b);
  [branch] if (uniforms[b & 3].w < max(b, 1372282273u)) {
    u ^= uint(max(int(uint(min(int(u), int(64u)))), int((u < u ? v : u))));
    a += min((id >> (31u & 31)), (d ^ d));
  } else {
    c = (-array[u & 3]);
    [branch] if ((((d ^ d) ^ ((id & 7) < 5 ? d : c)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (u >= (firstbitlow(uniforms[1].z))) { u = ((uniforms[0].z * v) * (u ^ v)); break; }
        [branch] if (int(uint(int(v) >> (65u & 31))) < int((firstbithigh(u)))) { break; }
      } }
      c = id;
    }
    [branch] if (((-a) & 3) != (id & 3)) {
      c += (firstbithigh(source[uniforms[0].z % 42].x));
      d += (id >> (uniforms[a & 3].w & 31));
      b = uniforms[id & 3].w;
    } else {
      [branch] if (((max(uniforms[2].z, 2634643075u) ^ a) & 1) == 0) { a += (array[b & 3] ^ uint(min(int(id), int(4294967295u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(array[d & 3]) >= int(id)) {
        u = uniforms[0].z;
        array[(d >> (69175491u & 31)) & 3] = min((u & a), (countbits(a)));
        u += uniforms[(uniforms[0].z - v) & 3].w;
        v = ((v * u) | (reversebits(uniforms[3].z)));
      }
      [branch] if ((uniforms[2].z & id) < (int(a) < int(id) ? id : a)) {
        c ^= (-id);
        v ^= uint(max(int(uniforms[uniforms[2].z & 3].w), int(426524903u)));
      }
      c = (int((((uniforms[0].z ^ v) & 1) == 0 ? d : c)) >= int((id ^ 450025268u)) ? max(a, 4070077854u) : (~id));
    }
    [branch] if ((((u >> (u & 31)) ^ (v << (u & 31))) & 1) == 0) { b ^= c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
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

// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += uniforms[(d * 32u) & 3].w;
  a += (v << ((b & id) & 31));
  [branch] if (int(uint(max(int(u), int(3605167873u)))) >= int(uniforms[u & 3].w)) {
    [branch] if (uniforms[d & 3].w >= (((b ^ v) & 1) == 0 ? v : id)) {
      array[source[id % 42].z & 3] = ((((c ^ v) & 1) == 0 ? id : d) % (uint(min(int(u), int(43926153u))) | 2));
      [branch] if (max(u, v) >= (u / (3613500706u | 1))) {
        { precise uint t = (max((asfloat(c) * (float(v & 0xFFFF) * 0.25)), max(-1.0, float(b))) > (asfloat(c) + -1.0) ? a : 3702607386u); b ^= t; }
      } else {
        { precise uint t = uint(float(((0.75 + double(d)) - double(id)))); b = t; }
        array[min(a, 3031334009u) & 3] = (countbits((id - c)));
        d += c;
      }
      { uint t = c; c = d; d = t; }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        u = (-uniforms[u & 3].w);
        v += (v - 641u);
      } }
    } else {
      { uint t = b; b = d; d = t; }
    }
    c += d;
    c += ((reversebits(d)) ^ b);
  }
  array[b & 3] = (b + (firstbitlow(u)));
  [branch] if (c < ((id & 7) < 2 ? b : c)) {
    [branch] if (int((a << (c & 31))) < int((c << (u & 31)))) {
      c ^= uint(int((d | a)) >> (32u & 31));
      [branch] if (raw.Load((c & 63) * 4) < b) {
        u += (~(uniforms[3].z / (641u | 1)));
        { precise uint t = (int((d & 1890842679u)) < int((u / (b | 1))) ? (a / (c | 1)) : (a << (id & 31))); d += t; }
        d ^= (d * (id & d));
      }
      c += array[(c / (a | 1)) & 3];
      [branch] if (((-a) & 3) != (v & 3)) {
        d ^= (reversebits((id - 1476395723u)));
        b = a;
        { precise uint t = uint(int((abs((float(a) * float(id)))))); c ^= t; }
      }
    } else {
      [branch] if ((v / (1401452638u | 1)) < (u | 1357197749u)) {
        { uint t = a; a = d; d = t; }
        { precise uint t = (double(float(int(id))) != 0.75 ? a : 1095962655u); d = t; }
        { uint t = d; d = b; b = t; }
      } else {
        { uint t = b; b = c; c = t; }
        c += raw.Load((v & 63) * 4);
      }
      b += max((a << (b & 31)), uint(max(int(u), int(1812158803u))));
      b ^= (id & (b >> (u & 31)));
    }
    d ^= array[id & 3];
    c = uint(max(int(d), int(((id & 7) < 2 ? id : c))));
    [branch] if ((d < c ? b : id) < d) {
      [branch] if ((d << (c & 31)) < (id | a)) {
        { uint t = c; c = d; d = t; }
        d += (uint(min(int(b), int(id))) & uniforms[3].z);
        { precise uint t = uint(0.75); c += t; }
      }
      { precise uint t = uint(float(min((double(float(int(b))) - double(int(c))), min(0.75, -4294967296.5)))); d = t; }
    }
  } else {
    [branch] if (a >= (a % (d | 2))) {
      [branch] if (((max(u, 31u) ^ uint(min(int(u), int(uniforms[1].z)))) & 1) == 0) {
        { precise uint t = ((a % (32u | 2)) / (array[u & 3] | 1)); b += t; }
        { uint t = c; c = d; d = t; }
        d = (firstbithigh((c % (b | 2))));
        b = min((b ^ id), (d - 296067891u));
      } else {
        { precise uint t = uint(min((floor(-1.0)), (floor(float(d))))); d = t; }
        c += ((id >> (a & 31)) >> (1420185807u & 31));
      }
    } else {
      b ^= (uniforms[2].z - 64u);
    }
  }
  c = (((id & 7) < 5 ? a : b) - 16u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 29) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 28) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

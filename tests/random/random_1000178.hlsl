cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { uint old; InterlockedXor(slots[id], (b ^ 5u), old); b ^= old; }
    array[(c - v) & 3] = (id ^ (id / (id | 1)));
  } }
  [branch] if ((((c | id) ^ id) & 1) == 0) {
    c ^= ((b ^ c) + raw.Load((c & 63) * 4));
  } else {
    [branch] if (int((u << (v & 31))) >= int(u)) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int((id | 2535082510u)) >= int(raw.Load((a & 63) * 4))) { d ^= ((d * 641u) >> (5u & 31)); continue; }
        v = max((v * i0), (u * uniforms[3].z));
        v ^= uniforms[2].z;
        d = (array[b & 3] >> (b & 31));
      } }
      b += (countbits((id & 65535u)));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= ((v * u) % ((i0 / (2860705045u | 1)) | 2));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[uint(int(a) >> (4232908800u & 31)) & 3] = ((id & 2986617945u) ^ (c >= id ? uniforms[3].z : a));
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d = ((c >> (a & 31)) ^ (~d));
        [branch] if ((d % (a | 2)) >= (a ^ 2209666119u)) { continue; }
        u ^= ((countbits(uniforms[1].z)) % ((v * v) | 2));
      } }
    }
    d = max(uint(max(int(a), int(u))), (v % (c | 2)));
    v += u;
  }
  [branch] if (int((uniforms[3].z / (2u | 1))) < int((firstbitlow(b)))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        { uint t = d; d = b; b = t; }
        c ^= (firstbitlow((c + uniforms[2].z)));
        v += ((i1 | 32u) >> (v & 31));
        d += (uint(max(int(c), int(d))) >= uint(max(int(d), int(u))) ? (c - 673299785u) : a);
      } }
      d = (uint(max(int(id), int(a))) + 2147483647u);
    } }
  }
  [branch] if (source[b % 42].w < (((b ^ c) & 1) == 0 ? c : a)) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((max(a, 1382311831u) & 3) != ((c ^ uniforms[3].z) & 3)) {
        a += ((i0 | 410333554u) & uint(max(int(d), int(id))));
      }
      [branch] if (int((uniforms[1].z ^ i0)) >= int(max(i0, uniforms[3].z))) { array[(b * c) & 3] = id; break; }
    } }
  } else {
    [branch] if (int((uint(abs(int(uniforms[2].z))))) < int((a & 2561654511u))) {
      [branch] if (a >= (firstbitlow(d))) {
        b = min(((a & 3) != (d & 3) ? c : b), (id >> (4198718161u & 31)));
        b = d;
        a += (array[d & 3] | (d | b));
      }
      [branch] if (int((b % (u | 2))) < int((a ^ c))) {
        b = (uniforms[id & 3].w / ((d ^ 5u) | 1));
      } else {
        u += uniforms[2].z;
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = d; d = b; b = t; }
        [branch] if (((max(i0, 641u) ^ i0) & 1) == 0) { c += (array[b & 3] % (2825104945u | 2)); break; }
        u = u;
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = b; b = a; a = t; }
        array[min(d, 2270170361u) & 3] = (d + 573323271u);
        [branch] if (((~b) & 3) != ((id % (a | 2)) & 3)) { c = ((-id) + (((d ^ d) & 1) == 0 ? c : b)); break; }
      } }
      b += (uint(max(int(u), int(u))) + 2u);
    }
    [branch] if (a >= min(c, u)) {
      u = (countbits(uniforms[v & 3].w));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = ((id >> (2747652601u & 31)) - 1543187743u);
      } }
    }
    v ^= ((v - v) & (countbits(u)));
    b = ((id < d ? uniforms[2].z : uniforms[1].z) % ((c + 359733740u) | 2));
  }
  [branch] if ((((u & 2506501747u) ^ ((uniforms[1].z & 3) != (uniforms[1].z & 3) ? u : u)) & 1) == 0) { d ^= d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 17) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAnd(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[35], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 22) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((b / (855151430u | 1)) >= v) {
      a = i0;
      [forcecase] switch (id & 7) {
      case 0:
      default: {
        a ^= (array[a & 3] + 3279594464u);
        break;
      }
      case 3: {
        u = min((reversebits(i0)), (v << (i0 & 31)));
        break;
      }
      }
      b = b;
      a += uint(int(v) >> (uint(int(u) >> (c & 31)) & 31));
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c ^= uint(int((int(uniforms[2].z) < int(c) ? v : d)) >> (3428167148u & 31));
      } }
    }
    array[(c + a) & 3] = uint(int(uint(int(c) >> (b & 31))) >> (1u & 31));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      u += (uniforms[i1 & 3].w ^ uint(min(int(u), int(2261448503u))));
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        a += max((c >> (a & 31)), uint(int(a) >> (1206127206u & 31)));
        [branch] if (int(array[a & 3]) < int(min(b, d))) { array[(c % (i0 | 2)) & 3] = (uint(abs(int(max(uniforms[2].z, 2819819528u))))); break; }
      } }
    } }
    [branch] if (int(uint(int(c) >> (id & 31))) < int((b ^ a))) { break; }
  } }
  [forcecase] switch ((d ^ 2537389479u) & 7) {
  case 7:
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[b & 3] = (c ^ 7u);
      } }
      [branch] if (int(min(b, 65535u)) >= int(max(id, 4294967295u))) {
        b = (a | (b >> (3611352131u & 31)));
        v += (firstbithigh(v));
      } else {
        [branch] if ((id & 7) < 1) { d += ((id >= c ? id : id) < (b - d) ? uint(max(int(id), int(16777215u))) : (d / (2147483647u | 1))); break; }
      }
    } }
    break;
  }
  case 5: {
    a ^= ((~a) / ((a & d) | 1));
    break;
  }
  }
  u = (u % (uint(min(int(uniforms[0].z), int(3u))) | 2));
  d = uint(max(int(b), int(2993187880u)));
  c = id;
  d += ((a + 1830194882u) - uint(max(int(c), int(id))));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 6) { break; }
    [branch] if (int(uniforms[b & 3].w) >= int((uint(abs(int(id)))))) {
      [branch] if ((u - u) >= (u + 2384212319u)) {
        b ^= (d | min(a, 1738610356u));
      } else {
        v += (reversebits((v & v)));
        u += (uniforms[2].z | 3416700819u);
        c = id;
        b ^= uint(max(int((b % (2u | 2))), int(3029618654u)));
      }
      { uint t = c; c = b; b = t; }
      [branch] if (uniforms[i0 & 3].w >= min(d, d)) {
        b += (firstbithigh(min(i0, b)));
        [branch] if ((id & 7) < 3) { break; }
        array[a & 3] = uint(min(int((~c)), int((a | 261330097u))));
        [branch] if (int(max(i0, i0)) < int((u - i0))) { { uint t = d; d = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        [branch] if ((i0 >> (i0 & 31)) < v) { continue; }
        c ^= d;
        d ^= ((c ^ a) ^ array[c & 3]);
        v ^= ((uint(abs(int(uniforms[1].z)))) & v);
      }
      [branch] if ((((u * 2606692515u) ^ i0) & 1) == 0) {
        v ^= ((u | 3889148024u) | 1972903672u);
        c = uint(min(int(uint(max(int(b), int(0u)))), int(uint(int(id) >> (2147483648u & 31)))));
        [branch] if ((id & 7) < 2) { continue; }
        a = (countbits((b | 2889267093u)));
      }
    } else {
      b += (max(d, d) * 2563860514u);
      [forcecase] switch ((-i0) & 7) {
      case 6: {
        c += b;
        [branch] if (u < (i0 | 2663180392u)) { u ^= uint(int(((v & 3) != (u & 3) ? uniforms[2].z : uniforms[1].z)) >> (2147483648u & 31)); break; }
        break;
      }
      case 7: {
        [branch] if ((c - u) >= a) { d = uint(int(id) >> (4294967280u & 31)); break; }
        break;
      }
      default: {
        [branch] if ((i0 - uniforms[2].z) >= uniforms[u & 3].w) { array[(((a ^ b) & 1) == 0 ? b : uniforms[1].z) & 3] = (i0 * uint(min(int(c), int(2031221522u)))); break; }
        v ^= uint(min(int(u), int((v * i0))));
        break;
      }
      case 1: {
        d ^= ((b - id) * 1413828329u);
        break;
      }
      }
    }
    [branch] if (int((i0 >= i0 ? v : uniforms[0].z)) < int((v % (641u | 2)))) {
      c = (max(d, c) | (((a ^ id) & 1) == 0 ? d : id));
      array[uint(max(int(uniforms[3].z), int(c))) & 3] = array[array[c & 3] & 3];
    }
    c += ((((id % (id | 2)) ^ (a % (1u | 2))) & 1) == 0 ? uint(int(v) >> (632259036u & 31)) : (id | 3711016386u));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 20) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMax(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[9], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 8) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

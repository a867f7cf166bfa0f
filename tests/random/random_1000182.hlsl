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
  c += source[(firstbithigh(id)) % 42].x;
  [branch] if (int(a) >= int((c * c))) {
    [forcecase] switch (uniforms[2].z & 7) {
    case 5: {
      b += ((c * v) % (uint(int(uniforms[3].z) >> (16777215u & 31)) | 2));
      break;
    }
    case 7: {
      [branch] if (int((id % (a | 2))) < int(uint(int(b) >> (u & 31)))) {
        c += (array[c & 3] / ((c - c) | 1));
        c ^= typed[uint(min(int(a), int(5u))) & 63];
        c = (firstbithigh((u & d)));
      } else {
        d += (int((-a)) >= int(id) ? (countbits(b)) : d);
        u ^= ((firstbitlow(v)) % ((u + 2689221785u) | 2));
        array[a & 3] = uint(min(int((b * b)), int(0u)));
        a += ((c % (1203883139u | 2)) + uniforms[uniforms[0].z & 3].w);
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u = ((firstbitlow(i0)) / ((u & 2292893235u) | 1));
        [branch] if ((~uniforms[1].z) >= (c >> (2808964257u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      break;
    }
    case 2: {
      a += ((id >> (a & 31)) / (source[a % 42].x | 1));
      break;
    }
    default: {
      array[a & 3] = (v + (b << (a & 31)));
      c = ((((d % (2428117883u | 2)) ^ array[u & 3]) & 1) == 0 ? (uint(abs(int(c)))) : uint(min(int(b), int(id))));
      break;
    }
    case 0: {
      d ^= a;
      [branch] if (int((id - 4116002339u)) >= int(max(id, 2553446336u))) { u = (uint(max(int(uniforms[0].z), int(uniforms[1].z))) - (uniforms[3].z % (3340327909u | 2))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (int(min(uniforms[1].z, uniforms[1].z)) >= int((v >= v ? u : uniforms[3].z))) {
      u += v;
    }
    { uint t = c; c = d; d = t; }
    [branch] if ((u & 3) != (((uniforms[1].z & 3) != (v & 3) ? v : uniforms[0].z) & 3)) { c = (~(countbits(b))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    d ^= uint(int(c) >> (c & 31));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((uniforms[2].z << (uniforms[0].z & 31)) >= v) {
        [branch] if (min(b, 16u) < uint(min(int(id), int(260187977u)))) { continue; }
        d = array[(u % (1118919821u | 2)) & 3];
        [branch] if ((d - 2868332339u) < (d % (v | 2))) { u ^= max((i0 + 0u), 5u); continue; }
        [branch] if (b >= min(v, c)) { b += (uint(int(a) >> (301596385u & 31)) - uint(min(int(b), int(uniforms[3].z)))); continue; }
      }
      [branch] if ((uniforms[3].z | u) >= max(i0, 65u)) {
        a += (firstbitlow((d - 2720997342u)));
        a ^= b;
        d += max((~c), (b * 3357903534u));
      } else {
        array[(uniforms[3].z / (d | 1)) & 3] = (int(id) >= int(c) ? uint(max(int(b), int(c))) : (v % (b | 2)));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u += uint(max(int(i1), int(2291502463u)));
      } }
    } }
    [branch] if ((((id & 7) < 2 ? d : v) & 3) != ((id ^ 2147483648u) & 3)) { { uint t = b; b = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u += uniforms[3].z;
  }
  v ^= typed[(~uniforms[1].z) & 63];
  [branch] if ((id & 7) < 6) {
    b += v;
  }
  c ^= (int((b ^ id)) < int(array[a & 3]) ? (-d) : (a ^ 3159871874u));
  [branch] if (int(uint(max(int(b), int(c)))) < int(raw.Load((c & 63) * 4))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
  r.w += exchange[(id + 5) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

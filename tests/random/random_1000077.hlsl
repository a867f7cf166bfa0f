cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    v ^= (reversebits((int(uniforms[2].z) < int(v) ? i0 : i0)));
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((a * d)) >= int((a * a))) {
      b = (int((b | id)) >= int((b % (2174326188u | 2))) ? uint(min(int(c), int(d))) : (b % (d | 2)));
      u += i0;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (int((-c)) < int(uint(max(int(d), int(3258138172u))))) { break; }
        [branch] if (int((reversebits(d))) < int((id * 0u))) { array[uniforms[id & 3].w & 3] = ((uniforms[2].z | a) ^ i1); break; }
      } }
    } else {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        u ^= (min(v, 64u) - 4294967295u);
        u ^= uniforms[1].z;
        [branch] if ((id & d) < max(c, 45421368u)) { break; }
        d += (b - (-id));
      } }
    }
    [branch] if (int((firstbitlow(uniforms[1].z))) >= int(uint(int(uniforms[2].z) >> (u & 31)))) {
      [branch] if ((((firstbitlow(i0)) ^ uint(max(int(v), int(uniforms[2].z)))) & 1) == 0) { continue; }
    } else {
      [branch] if (int(i0) >= int(v)) {
        d += ((b << (id & 31)) << (1067793403u & 31));
        [branch] if ((id << (714791690u & 31)) < b) { break; }
        v ^= max(max(uniforms[1].z, uniforms[0].z), u);
        array[uniforms[3].z & 3] = array[min(c, c) & 3];
      } else {
        b += id;
        v = u;
        b = raw.Load(((a | 1350637018u) & 63) * 4);
        [branch] if ((uniforms[3].z & 3) != (uniforms[1].z & 3)) { continue; }
      }
      [forcecase] switch (b & 7) {
      case 3: {
        a += id;
        a += id;
        break;
      }
      case 6: {
        [branch] if (i0 < (uniforms[2].z / (uniforms[1].z | 1))) { break; }
        [branch] if (uint(max(int(id), int(v))) >= uint(int(a) >> (i0 & 31))) { c ^= max(d, 490010055u); break; }
        break;
      }
      case 4: {
        v = min(i0, min(u, v));
        [branch] if (raw.Load((u & 63) * 4) < uniforms[u & 3].w) { d += (uint(max(int(a), int(b))) + 3081809826u); break; }
        break;
      }
      default: {
        u += ((int(u) < int(v) ? u : i0) / ((i0 ^ u) | 1));
        break;
      }
      }
      [branch] if (((uint(min(int(u), int(b))) ^ (id - 1419455523u)) & 1) == 0) {
        c ^= ((c * v) * 2870436050u);
        b = ((i0 * id) - 0u);
        array[(uniforms[1].z + 1u) & 3] = (min(id, d) + 3168190629u);
      } else {
        v = (source[i0 % 42].z < uint(int(uniforms[0].z) >> (2u & 31)) ? (v | 3661821027u) : uniforms[1].z);
      }
    }
    [branch] if ((-id) < (b ^ c)) {
      [branch] if ((id & 7) < 2) { continue; }
      [branch] if (int((d & a)) >= int(raw.Load((i0 & 63) * 4))) { c = (-raw.Load((c & 63) * 4)); break; }
      array[id & 3] = typed[b & 63];
    } else {
      [branch] if (((a ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c = uint(int(max(d, d)) >> ((d << (id & 31)) & 31));
      [branch] if (((u | 3858484778u) & 3) != ((v & v) & 3)) { u += uniforms[(u << (4179442309u & 31)) & 3].w; break; }
    }
  } }
  b = ((int(b) >= int(a) ? a : id) * (b ^ 4202958740u));
  [branch] if ((~v) >= (v << (u & 31))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c ^= typed[b & 63];
    } }
  } else {
    c += ((((c & u) ^ (b << (d & 31))) & 1) == 0 ? c : (d % (c | 2)));
    { uint t = a; a = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((id >> (2u & 31)) < (c / (c | 1))) { u = min((i1 ^ 2739847284u), 3327474667u); break; }
        array[(((b ^ b) & 1) == 0 ? d : uniforms[0].z) & 3] = (firstbithigh((b + c)));
      } }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        array[id & 3] = b;
        v += i1;
        a = d;
      } }
    } }
  }
  a = uniforms[d & 3].w;
  v += (u - 7u);
  b += min((a << (2147483647u & 31)), c);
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

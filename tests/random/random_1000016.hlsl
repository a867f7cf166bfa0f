// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uint(min((float(d & 0xFFFF) * 0.25), min((float(int(c)) - float(v)), float(d)))); d ^= t; }
  [branch] if (int((uniforms[1].z ^ id)) < int(a)) {
    { precise uint t = ((min(double(int(id)), -4294967296.5) + -4294967296.5) < -4294967296.5 ? u : 5u); d = t; }
    d ^= ((d - d) | array[id & 3]);
    [branch] if (int((uniforms[2].z * uniforms[0].z)) >= int((-uniforms[0].z))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b += ((-b) + 2147483647u);
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += b;
        { uint t = c; c = d; d = t; }
      } }
      a += min((id >> (c & 31)), (c / (2147483648u | 1)));
    }
  } else {
    array[(c * 3u) & 3] = (d & 32u);
    u ^= source[(u - 641u) % 42].y;
    array[a & 3] = ((a + 800557920u) / (uint(max(int(u), int(b))) | 1));
  }
  { uint t = a; a = c; c = t; }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int(min(uniforms[2].z, v)) >= int(uint(int(v) >> (u & 31)))) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        u += uint(int(uniforms[0].z) >> (3091327712u & 31));
      } }
      [branch] if (uniforms[v & 3].w < i0) { d ^= ((c + id) >= i0 ? id : (int(c) >= int(id) ? d : d)); continue; }
    } else {
      [forcecase] switch ((a * b) & 7) {
      case 3: {
        [branch] if ((id & 7) < 6) { break; }
        break;
      }
      case 1: {
        d = source[(b ^ a) % 42].z;
        break;
      }
      default: {
        { uint t = d; d = a; a = t; }
        break;
      }
      case 7: {
        d += uint(int(d) >> (b & 31));
        break;
      }
      case 2:
      case 4: {
        array[(b ^ d) & 3] = (firstbithigh(((id & 7) < 5 ? a : id)));
        b += ((a ^ 1459421005u) | 3892330364u);
        break;
      }
      }
    }
    [branch] if ((i0 * u) < (-i0)) { break; }
    [branch] if (d >= (firstbithigh(id))) {
      { uint t = a; a = b; b = t; }
      b = ((int(id) >= int(id) ? id : uniforms[1].z) * (u >> (id & 31)));
    } else {
      v = ((u % (i0 | 2)) - (uniforms[2].z << (u & 31)));
    }
  } }
  [branch] if ((array[id & 3] & 3) != (array[c & 3] & 3)) {
    d = uint(max(int((-c)), int(d)));
  } else {
    [branch] if (((id & u) & 3) != (array[a & 3] & 3)) { c ^= ((a % (c | 2)) << (array[b & 3] & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(id) >= int((b * a))) { { precise uint t = (uniforms[b & 3].w ^ 2u); a = t; } break; }
    } }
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

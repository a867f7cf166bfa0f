cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = id;
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { precise uint t = uint(((float(d & 0xFFFF) * 0.25) * min(float(v), float(id)) + (float(d) * -0.0 + (float(a & 0xFFFF) * 0.25)))); a = t; }
  } }
  a += d;
  [branch] if (((uint(max(int(d), int(b))) ^ b) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { uint t = a; a = c; c = t; }
      [branch] if (int((c << (b & 31))) < int(v)) {
        b ^= (((id & 7) < 4 ? a : b) - array[id & 3]);
        { precise uint t = uint((trunc(min(float(b), -1.0)))); a ^= t; }
        [branch] if ((v - u) >= (u >> (uniforms[1].z & 31))) { d += array[(int(c) < int(d) ? u : a) & 3]; continue; }
      } else {
        [branch] if (((i0 ^ i0) & 1) == 0) { continue; }
        c += ((id << (d & 31)) & 327635562u);
        b += ((int(uniforms[2].z) >= int(a) ? id : b) >= (~d) ? (u % (3876428377u | 2)) : (a << (id & 31)));
        b = uint(int((((uniforms[2].z ^ uniforms[2].z) & 1) == 0 ? id : a)) >> ((id / (857838733u | 1)) & 31));
      }
      d = (int(source[c % 42].x) < int((a + 3725233494u)) ? (b << (a & 31)) : (firstbitlow(c)));
    } }
    [forcecase] switch ((uniforms[0].z % (v | 2)) & 7) {
    default: {
      [branch] if (uniforms[v & 3].w < (-uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 2:
    case 3:
    case 6:
    case 5: {
      [branch] if (int(uniforms[uniforms[2].z & 3].w) < int(uint(max(int(v), int(4250059897u))))) {
        array[array[c & 3] & 3] = id;
        c = v;
        v = (uniforms[2].z << (uint(int(uniforms[3].z) >> (2564567632u & 31)) & 31));
      } else {
        b = max((b >= d ? id : v), uint(min(int(a), int(c))));
        { precise uint t = asuint(clamp(asfloat(id), -1e30, 1e30)); b += t; }
        { precise uint t = ((((int(a) >= int(c) ? c : b) ^ (u + a)) & 1) == 0 ? array[b & 3] : a); a += t; }
      }
      break;
    }
    }
    [branch] if (array[id & 3] < id) {
      d ^= ((-uniforms[1].z) ^ raw.Load((b & 63) * 4));
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { uint t = b; b = a; a = t; }
        v = ((i0 >> (i0 & 31)) ^ i0);
        { precise uint t = ((b << (1290661172u & 31)) * raw.Load((id & 63) * 4)); a ^= t; }
        b += array[(a | c) & 3];
      } }
    } else {
      [branch] if (int(uint(int(v) >> (u & 31))) < int(c)) { { uint t = a; a = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = (max((abs(asfloat(c))), (-1.0 * float(int(a)))) > (floor(min((float(a & 0xFFFF) * 0.25), float(int(d))))) ? u : 1894227069u); a = t; }
        { precise uint t = uint((float(c & 0xFFFF) * 0.25)); a = t; }
        d = uint(int(min(d, d)) >> (max(c, b) & 31));
      } }
    }
  } else {
    d = d;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { precise uint t = ((floor(1e-3)) >= ((float(int(d)) * 65536.0 + asfloat(c)) + (float(i0) * float(int(id)) + -1.0)) ? id : 1016808849u); d += t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = uint(int(((abs(-0.0)) - max(float(id), float(v))))); d = t; }
        [branch] if ((((v < i0 ? i1 : u) ^ uniforms[uniforms[1].z & 3].w) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = source[(id + d) % 42].y;
        d += b;
      } }
      [branch] if (((uniforms[3].z / (65u | 1)) & 3) != (uint(min(int(i0), int(1u))) & 3)) {
        c ^= i0;
      }
    } }
    { uint t = d; d = c; c = t; }
  }
  [branch] if (int(uint(max(int(u), int(u)))) >= int(uniforms[u & 3].w)) {
    a += ((id * id) | uint(max(int(c), int(b))));
    b = (array[d & 3] + array[c & 3]);
    [branch] if (int(uniforms[u & 3].w) < int(v)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v += i0;
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= (uniforms[0].z ^ 16777215u);
      } }
    } else {
      a += ((id & 7) < 4 ? (id << (uniforms[0].z & 31)) : uint(max(int(c), int(a))));
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if ((a & 3) != (c & 3)) { break; }
        d = (b / (a | 1));
        c ^= ((-b) - (a - a));
        { precise uint t = ((ceil(float(c))) != (float(int(c)) * float(a) + float(b)) ? d : 2817431748u); d += t; }
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(d % (b | 2)) & 3] = (firstbitlow(uniforms[c & 3].w));
        [branch] if (int((id ^ id)) >= int(c)) { c ^= (uint(int(b) >> (a & 31)) << (3u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += i0;
        { precise uint t = (uint(max(int(a), int(d))) * 2200915155u); b ^= t; }
      } }
      [branch] if (((uniforms[2].z ^ (u - uniforms[0].z)) & 1) == 0) { d ^= max((u << (4294967295u & 31)), 1906568406u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    [branch] if ((id & 7) < 2) {
      b ^= (array[b & 3] / (uint(min(int(d), int(d))) | 1));
    }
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

// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += ((d / (1087505534u | 1)) / (3922092328u | 1));
  [branch] if (((uniforms[u & 3].w ^ (countbits(v))) & 1) == 0) {
    [branch] if ((((d | 4294967295u) ^ (id >> (2915415668u & 31))) & 1) == 0) {
      a += v;
      { precise uint t = asuint(clamp(asfloat(uniforms[2].z), -1e30, 1e30)); d ^= t; }
      d = array[d & 3];
      c = array[(d + 2769691699u) & 3];
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((id & 7) < 5) { v = uniforms[(v & 31u) & 3].w; break; }
        { uint t = a; a = c; c = t; }
        array[(c / (a | 1)) & 3] = b;
      } }
      d ^= ((u ^ 4294967280u) % (342329827u | 2));
      a = ((~d) << (687500326u & 31));
      array[uint(min(int(a), int(2147483648u))) & 3] = a;
    }
    u ^= min((u << (v & 31)), u);
  } else {
    d = b;
    [branch] if (uint(max(int(v), int(2042166972u))) >= (firstbithigh(v))) {
      [forcecase] switch (v & 7) {
      case 7: {
        v = uniforms[(v ^ uniforms[2].z) & 3].w;
        { precise uint t = ((saturate((-1.0 * 3.25 + asfloat(c)))) <= (min(65536.0, asfloat(a)) + asfloat(a)) ? c : 2230721340u); d += t; }
        break;
      }
      case 2: {
        { uint t = a; a = c; c = t; }
        a ^= (firstbithigh((a - d)));
        break;
      }
      case 3: {
        b += ((d % (b | 2)) | 387039825u);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[i0 & 3] = uint(min(int((b % (id | 2))), int(max(b, id))));
      } }
    } else {
      [forcecase] switch (v & 7) {
      case 0: {
        b = (uint(min(int(u), int(5u))) + 1u);
        u ^= (((v ^ v) & 3) != (max(u, 0u) & 3) ? uint(int(v) >> (5u & 31)) : (v ^ v));
        break;
      }
      case 4: {
        array[(uniforms[3].z >> (c & 31)) & 3] = (a * (d >> (896084938u & 31)));
        { uint t = d; d = c; c = t; }
        break;
      }
      case 5:
      case 1: {
        d += (array[id & 3] & 2937270932u);
        a += ((a & u) * 3566044988u);
        break;
      }
      case 6:
      default: {
        b += v;
        break;
      }
      }
      { uint t = c; c = a; a = t; }
    }
    b += uint(int(uint(int(b) >> (d & 31))) >> (2590412720u & 31));
  }
  [branch] if (int(u) >= int(uniforms[uniforms[2].z & 3].w)) {
    { uint t = d; d = a; a = t; }
    [branch] if (uint(max(int(a), int(v))) < (c + 32u)) {
      a = (firstbitlow((((c ^ a) & 1) == 0 ? b : a)));
      c ^= uint(min(int((a << (c & 31))), int((d >> (c & 31)))));
      array[(c | b) & 3] = (-max(u, 31u));
    }
  } else {
    c = array[(a >> (d & 31)) & 3];
    c += id;
  }
  [branch] if (uniforms[v & 3].w >= v) {
    [branch] if (int((id + 16u)) < int(max(a, b))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u = (~(u << (1590989623u & 31)));
        a ^= (firstbitlow((firstbitlow(id))));
        [branch] if (int(u) >= int((uniforms[0].z / (u | 1)))) { { precise uint t = (firstbitlow((d < u ? d : d))); a ^= t; } continue; }
        array[(b - a) & 3] = array[(countbits(d)) & 3];
      } }
    } else {
      { uint t = d; d = c; c = t; }
      { precise uint t = uint(-1.0); d += t; }
      c += a;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c = ((b | 2402711625u) ^ 883459422u);
        b += (((id < a ? a : d) & 3) != (b & 3) ? min(a, id) : (b << (2255757222u & 31)));
        [branch] if ((id & 7) < 5) { break; }
        array[(b / (d | 1)) & 3] = ((a - a) + id);
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((uniforms[2].z + 1u) >= i0) {
        { precise uint t = min(array[a & 3], 1389751950u); a += t; }
      }
      { uint t = a; a = c; c = t; }
    } }
    { uint t = a; a = b; b = t; }
    u += ((uniforms[0].z - 3549006861u) * uniforms[3].z);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 14) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 28) % 42];
  result[id] = r;
}

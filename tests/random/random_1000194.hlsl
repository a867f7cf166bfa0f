// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = ((min(d, d) & 3) != ((u - u) & 3) ? uint(int(b) >> (d & 31)) : uint(min(int(uniforms[2].z), int(16777215u))));
  d = a;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[(a * b) & 3] = id;
    [branch] if (((d ^ (id ^ 2u)) & 1) == 0) { a += (int(uint(min(int(b), int(d)))) >= int((c * c)) ? (firstbitlow(d)) : (c << (2384870083u & 31))); break; }
    array[(b % (c | 2)) & 3] = uint(min(int(id), int(d)));
  } }
  [forcecase] switch (array[a & 3] & 7) {
  case 5: {
    [forcecase] switch ((a | v) & 7) {
    case 4:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b ^= ((int(c) >= int(c) ? id : uniforms[0].z) * 1886012312u);
        d += ((b ^ 2719006461u) & 641u);
        a += ((max(id, 3019061798u) & 3) != (uint(int(a) >> (a & 31)) & 3) ? c : max(id, 16777215u));
        { precise uint t = (uniforms[id & 3].w % (b | 2)); b ^= t; }
      } }
      break;
    }
    case 2: {
      a += (countbits((firstbitlow(id))));
      [forcecase] switch ((uint(abs(int(v)))) & 7) {
      case 6:
      case 4: {
        u = uint(int(uint(max(int(u), int(u)))) >> (max(uniforms[2].z, uniforms[2].z) & 31));
        break;
      }
      default: {
        { precise uint t = uint(float(int(a))); d = t; }
        break;
      }
      case 0: {
        { uint t = b; b = d; d = t; }
        b ^= (-uint(int(a) >> (u & 31)));
        break;
      }
      case 3: {
        b = (firstbithigh((a / (1u | 1))));
        break;
      }
      }
      break;
    }
    case 7: {
      { precise uint t = ((max(float(d), (float(uniforms[2].z & 0xFFFF) * 0.25)) * (1e30 * float(id))) == (trunc(max(float(a), float(int(b))))) ? id : 1952002114u); a = t; }
      break;
    }
    }
    break;
  }
  case 7:
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((u + v) ^ (i0 - 2416744456u)) & 1) == 0) {
        [branch] if (min(a, a) >= (d % (id | 2))) { a ^= uint(max(int((firstbitlow(b))), int(2109545139u))); break; }
        a += uniforms[(b + a) & 3].w;
        u = ((uniforms[1].z % (uniforms[3].z | 2)) / (4005049986u | 1));
        [branch] if (int(a) >= int((b & id))) { break; }
      } else {
        b += ((a < d ? c : b) - (d + c));
        { precise uint t = array[(((uniforms[2].z ^ a) & 1) == 0 ? b : b) & 3]; c ^= t; }
        u += (uint(abs(int((v >= i0 ? i0 : u)))));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { precise uint t = uint((ceil((float(a) + 0.5)))); d ^= t; }
        v = max(min(i0, u), 4294967280u);
        u = (reversebits(uint(int(i0) >> (v & 31))));
      } }
      d += ((id | 517896855u) ^ (-id));
    } }
    break;
  }
  case 4: {
    [forcecase] switch (uniforms[b & 3].w & 7) {
    default: {
      d ^= uint(min(int((uniforms[0].z * c)), int(32u)));
      [branch] if ((u * 888384385u) >= (uint(abs(int(uniforms[3].z))))) {
        { uint t = b; b = a; a = t; }
      } else {
        { precise uint t = uint(int((round(((float(id & 0xFFFF) * 0.25) * asfloat(c) + float(int(d))))))); a += t; }
        a += (firstbithigh(uint(int(d) >> (id & 31))));
        [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(b & v) & 3] = uint(max(int(uint(min(int(b), int(b)))), int(3493675282u)));
      }
      break;
    }
    case 6: {
      { precise uint t = uint(int((round((asfloat(c) + -1.0))))); c = t; }
      break;
    }
    case 0: {
      [branch] if (((array[c & 3] ^ uint(int(uniforms[2].z) >> (v & 31))) & 1) == 0) { { precise uint t = b; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    { precise uint t = uint(((abs(1e-3)) - (-0.0 + float(int(id))))); c ^= t; }
    break;
  }
  }
  { precise uint t = uint(1e30); c = t; }
  b = (((c << (b & 31)) & 3) != (b & 3) ? (c & 2902028176u) : (b & 914411866u));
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

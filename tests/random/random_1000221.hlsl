// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((a / (v | 1))) < int(b)) { u ^= min(uint(min(int(i0), int(uniforms[0].z))), 31u); continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      u += ((uniforms[1].z < uniforms[3].z ? i1 : u) & 3834174830u);
      b = (d << (max(v, id) & 31));
    } }
    { uint t = b; b = d; d = t; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        v += (i0 - (uniforms[2].z % (uniforms[1].z | 2)));
        array[(uniforms[1].z < a ? d : c) & 3] = c;
        [branch] if ((min(u, 3731433756u) & 3) != (i0 & 3)) { continue; }
      } }
      [branch] if (int((a * d)) < int((i0 << (v & 31)))) { break; }
      d = ((a * c) << ((int(b) < int(c) ? d : id) & 31));
    } }
    c ^= min((id | b), (id + d));
  } }
  [branch] if ((b - 437264025u) >= uint(int(b) >> (id & 31))) {
    b ^= uint(int((id / (id | 1))) >> (436862794u & 31));
    b += a;
    v = max(uint(min(int(v), int(u))), (v ^ v));
    u = (v % (2147483648u | 2));
  } else {
    [branch] if (int((c >> (1u & 31))) < int((~b))) {
      [forcecase] switch ((uint(abs(int(uniforms[3].z)))) & 7) {
      case 3: {
        { uint t = d; d = c; c = t; }
        b += max(b, ((id & 7) < 6 ? d : d));
        break;
      }
      case 1: {
        u = uint(min(int(v), int(uniforms[v & 3].w)));
        u += u;
        break;
      }
      }
      [forcecase] switch (min(uniforms[1].z, 91657075u) & 7) {
      default:
      case 5: {
        v += (countbits((uint(abs(int(u))))));
        d += ((c & b) - 3086906908u);
        break;
      }
      case 3: {
        u = v;
        array[b & 3] = ((a * d) >> ((firstbitlow(id)) & 31));
        break;
      }
      case 6: {
        { uint t = b; b = d; d = t; }
        d += ((id % (b | 2)) >= array[d & 3] ? (id - b) : max(v, c));
        break;
      }
      case 0: {
        d += (int(c) >= int(uint(int(d) >> (a & 31))) ? (d / (7u | 1)) : uint(max(int(c), int(b))));
        b = uniforms[(d & a) & 3].w;
        break;
      }
      case 1: {
        array[(v - b) & 3] = v;
        a = ((c / (u | 1)) & (a * b));
        break;
      }
      }
      u = (uint(min(int(v), int(u))) / (3699648452u | 1));
      v ^= ((uint(int(v) >> (uniforms[3].z & 31)) & 3) != (uniforms[u & 3].w & 3) ? (u & 2151130129u) : uint(min(int(uniforms[3].z), int(4152928171u))));
    } else {
      c ^= (id | u);
      [forcecase] switch ((v >> (uniforms[3].z & 31)) & 7) {
      case 3:
      case 2: {
        a += ((firstbithigh(a)) - (v & u));
        break;
      }
      default:
      case 1: {
        d += (reversebits(d));
        break;
      }
      case 5: {
        u ^= max(min(u, 1980529863u), (v - 4294967295u));
        { uint t = d; d = a; a = t; }
        break;
      }
      case 0: {
        d = (~(b < id ? id : c));
        break;
      }
      }
      [branch] if ((((~u) ^ (uniforms[3].z ^ v)) & 1) == 0) {
        v = ((v * 2738612055u) & (v | 231924438u));
        [branch] if ((((int(b) < int(uniforms[0].z) ? d : id) ^ c) & 1) == 0) { c += d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += uint(min(int(id), int((b << (c & 31)))));
      }
      [branch] if ((uint(int(a) >> (b & 31)) & 3) != (a & 3)) {
        v ^= uniforms[2].z;
      } else {
        u = (u + 1820972923u);
        b += (b * (c | 3505000255u));
        v ^= (min(v, 2956016824u) / (uniforms[3].z | 1));
      }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((array[id & 3] ^ a) & 1) == 0) {
      u = (i0 * u);
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c += (max(id, 4041914514u) << (3552212505u & 31));
      } }
    }
    [forcecase] switch ((v >> (i0 & 31)) & 7) {
    case 5:
    case 2: {
      array[(d ^ b) & 3] = ((b / (1u | 1)) + 16777215u);
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += (array[id & 3] & 3098980454u);
        v += v;
        [branch] if ((id & 7) < 1) { continue; }
        b = ((b | 1311546845u) - uniforms[3].z);
      } }
      break;
    }
    case 1: {
      [branch] if (int((uniforms[2].z | v)) < int((u - v))) {
        array[(b % (v | 2)) & 3] = b;
      }
      break;
    }
    default: {
      v ^= ((uniforms[3].z & i0) - uint(int(uniforms[2].z) >> (3690927287u & 31)));
      break;
    }
    }
    array[(a - 31u) & 3] = (a - 16777215u);
    b ^= uint(min(int((i0 - 1435045848u)), int(uint(max(int(c), int(c))))));
  } }
  u = ((v / (u | 1)) / ((v - u) | 1));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 32) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[21], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

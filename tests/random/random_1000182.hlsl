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
  [branch] if ((d & 3) != (source[a % 42].w & 3)) {
    [forcecase] switch ((uniforms[1].z | v) & 7) {
    case 0: {
      u = uint(min(int(uniforms[u & 3].w), int((u % (16u | 2)))));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a ^= uint(max(int((d & id)), int((uint(abs(int(id)))))));
        a += typed[(a ^ 3227940243u) & 63];
        v ^= uniforms[3].z;
      } }
      array[(c % (b | 2)) & 3] = array[(c & uniforms[3].z) & 3];
      break;
    }
    case 5: {
      [forcecase] switch (a & 7) {
      case 0:
      default:
      case 2: {
        d ^= min(typed[b & 63], 1108050726u);
        b = d;
        break;
      }
      case 7: {
        a ^= ((firstbitlow(d)) % ((d + 3u) | 2));
        break;
      }
      }
      break;
    }
    case 7:
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        b += (int((a + a)) >= int((c % (1203883139u | 2))) ? uniforms[v & 3].w : (a * a));
        [branch] if ((((i0 | 3206130382u) ^ (v < u ? uniforms[1].z : uniforms[0].z)) & 1) == 0) { break; }
      } }
      break;
    }
    }
  } else {
    d ^= (uniforms[v & 3].w * 1427576961u);
    [branch] if ((b & 3) != (b & 3)) {
      [forcecase] switch (source[v % 42].y & 7) {
      case 4: {
        a += (countbits((d << (uniforms[3].z & 31))));
        break;
      }
      case 3: {
        a ^= max(array[b & 3], 65u);
        b = source[uint(max(int(a), int(d))) % 42].x;
        break;
      }
      default: {
        d += ((((b ^ uniforms[2].z) & 1) == 0 ? c : id) - 2534810212u);
        b = ((d * a) / (3274724260u | 1));
        break;
      }
      case 0: {
        { uint t = d; d = c; c = t; }
        b += b;
        break;
      }
      case 5: {
        { uint t = c; c = d; d = t; }
        [branch] if ((u & 3) != (((uniforms[1].z & 3) != (v & 3) ? v : uniforms[0].z) & 3)) { c = (~(countbits(b))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 6: {
        a ^= ((c / (c | 1)) << ((c + v) & 31));
        array[(((d ^ u) & 1) == 0 ? uniforms[0].z : id) & 3] = (countbits((d & a)));
        break;
      }
      }
      [branch] if (int(u) >= int(max(v, 64u))) {
        a ^= max((id + 2147483648u), 5u);
        a += (int(u) >= int((reversebits(u))) ? uint(min(int(d), int(467087680u))) : uint(int(a) >> (301596385u & 31)));
        d += min((b / (356904392u | 1)), 1u);
        u = (typed[v & 63] / (uniforms[u & 3].w | 1));
      } else {
        [branch] if (int(array[c & 3]) < int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += (uint(int(u) >> (788673876u & 31)) < min(uniforms[2].z, 3083889209u) ? v : uniforms[u & 3].w);
      }
    }
    [branch] if (int(uniforms[uniforms[0].z & 3].w) < int((u / (v | 1)))) {
      d += ((c >> (3321705643u & 31)) * (d / (a | 1)));
    } else {
      d = uint(int((a - a)) >> (id & 31));
      a += uint(int(b) >> ((d >> (u & 31)) & 31));
      a ^= d;
    }
  }
  u = ((v >> (uniforms[3].z & 31)) & 255u);
  d = (-(uniforms[1].z & b));
  [branch] if ((d & 3) != (a & 3)) {
    array[(-d) & 3] = array[(d ^ v) & 3];
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    c ^= c;
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      u ^= uniforms[1].z;
    } }
    u = ((uniforms[2].z * 1663948997u) >= i0 ? uniforms[uniforms[1].z & 3].w : min(v, 560892931u));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 23) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 33) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

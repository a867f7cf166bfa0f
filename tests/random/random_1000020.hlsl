cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += array[(id ^ d) & 3];
  [branch] if ((((v - v) ^ (int(v) >= int(u) ? u : v)) & 1) == 0) {
    c = uint(int(array[u & 3]) >> ((d | 31u) & 31));
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (uniforms[2].z >= (u | v)) { { uint t = c; c = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 3) != (min(c, b) & 3)) { a += b; break; }
      d += (firstbitlow((int(a) >= int(i0) ? b : a)));
    } }
    b = (int(id) < int((id + 4294967295u)) ? (c - c) : (c / (b | 1)));
    a ^= c;
    array[uint(max(int(id), int(a))) & 3] = (~d);
  }
  [branch] if (int(b) < int((d - 2147483647u))) {
    v = uniforms[(countbits(uniforms[0].z)) & 3].w;
  }
  [forcecase] switch ((d >> (b & 31)) & 7) {
  case 4: {
    v = u;
    b = array[(((uniforms[0].z ^ c) & 1) == 0 ? b : c) & 3];
    break;
  }
  case 3: {
    [forcecase] switch ((countbits(b)) & 7) {
    default:
    case 7: {
      [branch] if ((u & 3) != (u & 3)) {
        d ^= (uint(int(b) >> (d & 31)) >> (3085374210u & 31));
      }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v += (uint(int(i0) >> (65u & 31)) << (714754326u & 31));
        d ^= b;
      } }
      b ^= uint(max(int((id << (b & 31))), int(uint(max(int(c), int(1627550696u))))));
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u += uniforms[(firstbitlow(v)) & 3].w;
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c += (id / (914819748u | 1));
        [branch] if (int((firstbitlow(v))) >= int((v & 2504806898u))) { d += (d & 32u); continue; }
        [branch] if (int((id / (d | 1))) < int(d)) { c ^= ((firstbitlow(a)) * 1445396880u); break; }
        [branch] if (((~i0) & 3) != ((i0 % (uniforms[1].z | 2)) & 3)) { u ^= i0; continue; }
      } }
      break;
    }
    }
    break;
  }
  case 0: {
    d ^= (uint(max(int(b), int(d))) ^ 65u);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 3) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

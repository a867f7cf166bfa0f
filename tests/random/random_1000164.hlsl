cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = (uniforms[0].z + v);
  d ^= (uniforms[0].z % (array[a & 3] | 2));
  d = array[(a ^ u) & 3];
  [branch] if (int(uniforms[u & 3].w) >= int((uniforms[0].z * u))) {
    c ^= (d % (uint(int(c) >> (16777215u & 31)) | 2));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((uint(int(c) >> (b & 31)) ^ array[c & 3]) & 1) == 0) {
        b = ((a >> (uniforms[0].z & 31)) / (20907826u | 1));
        a = ((countbits(b)) - (d * a));
        d ^= (int((a >> (v & 31))) >= int((d | uniforms[2].z)) ? uint(int(d) >> (894475019u & 31)) : a);
        u ^= v;
      } else {
        d = ((a ^ 3943096083u) / (2u | 1));
        [branch] if (int(uniforms[v & 3].w) < int(array[c & 3])) { u ^= (i0 / (max(i0, v) | 1)); continue; }
        [branch] if ((((firstbitlow(b)) ^ uint(min(int(a), int(3339189463u)))) & 1) == 0) { { uint t = b; b = c; c = t; } continue; }
        c += uint(max(int((id >> (id & 31))), int(array[id & 3])));
      }
    } }
    [branch] if ((firstbithigh(v)) < uniforms[v & 3].w) {
      [branch] if (v < (uniforms[1].z / (v | 1))) { a = (max(b, u) << (32u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= (uint(int(b) >> (c & 31)) % (3020216269u | 2));
        u += max(uniforms[0].z, 2647304653u);
        [branch] if ((uniforms[3].z / (1179554547u | 1)) >= (u % (i0 | 2))) { break; }
        { uint t = c; c = d; d = t; }
      } }
      u ^= (u << ((((u ^ uniforms[2].z) & 1) == 0 ? v : uniforms[0].z) & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v = (u & max(uniforms[2].z, 641u));
      } }
    } else {
      v ^= ((v << (v & 31)) % (u | 2));
      d = min((int(id) < int(d) ? b : b), 868062248u);
    }
  }
  [branch] if (uniforms[uniforms[2].z & 3].w >= (u >= u ? v : u)) {
    a += d;
    [forcecase] switch ((c << (a & 31)) & 7) {
    case 5: {
      u += uniforms[(u * uniforms[2].z) & 3].w;
      a ^= uint(max(int(uniforms[2].z), int(1689604469u)));
      break;
    }
    case 3: {
      [branch] if ((v & 3) != ((-v) & 3)) {
        a ^= c;
        v ^= uniforms[2].z;
        u = ((v % (u | 2)) >> (2390434810u & 31));
        u = ((v ^ v) << (3889590616u & 31));
      } else {
        u ^= (int((countbits(uniforms[3].z))) < int((u & 768317213u)) ? (u + uniforms[0].z) : uint(max(int(uniforms[3].z), int(2350986601u))));
        v = ((((uniforms[0].z >> (u & 31)) ^ ((v & 3) != (v & 3) ? u : v)) & 1) == 0 ? uniforms[1].z : (uniforms[2].z ^ uniforms[3].z));
        b ^= v;
      }
      break;
    }
    case 6: {
      v ^= (min(uniforms[1].z, 255u) << (max(u, u) & 31));
      [branch] if (int((a - id)) >= int((firstbithigh(b)))) {
        b ^= (uint(int(a) >> (c & 31)) + a);
        array[uint(int(u) >> (c & 31)) & 3] = a;
      } else {
        u ^= min((u < v ? uniforms[2].z : u), uniforms[uniforms[0].z & 3].w);
      }
      break;
    }
    default:
    case 4:
    case 1: {
      v ^= max((firstbithigh(u)), uint(int(uniforms[1].z) >> (uniforms[3].z & 31)));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[uniforms[id & 3].w & 3] = (firstbithigh((b << (id & 31))));
    } }
  } else {
    [forcecase] switch ((countbits(u)) & 7) {
    default: {
      [branch] if (int((u * uniforms[2].z)) < int(u)) {
        c = ((firstbithigh(b)) * min(c, 2501834092u));
        v ^= ((v / (2475235344u | 1)) | uniforms[2].z);
      } else {
        b ^= ((c >> (id & 31)) / (3664481573u | 1));
        c ^= uint(min(int(d), int((d + d))));
      }
      [branch] if ((id & 7) < 2) {
        c = (d < uint(int(c) >> (v & 31)) ? (b + u) : uint(max(int(a), int(4261547748u))));
      }
      break;
    }
    case 1: {
      c ^= ((id + 1u) >> ((d + d) & 31));
      break;
    }
    case 4:
    case 7: {
      [forcecase] switch (uint(min(int(u), int(1745024031u))) & 7) {
      case 1: {
        [branch] if (int((v * 16u)) >= int(u)) { a = ((b | c) | (d >> (1u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= (reversebits((~b)));
        break;
      }
      case 2: {
        { uint t = c; c = a; a = t; }
        break;
      }
      case 6:
      case 4: {
        u += uniforms[(u & 1444649312u) & 3].w;
        break;
      }
      default: {
        b ^= (uniforms[b & 3].w & max(id, id));
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if (uint(min(int(v), int(3465412110u))) >= (uniforms[1].z / (349784906u | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (((u & 31u) & 3) != (max(v, uniforms[1].z) & 3)) {
      [forcecase] switch ((~v) & 7) {
      default: {
        d = b;
        break;
      }
      case 1: {
        [branch] if ((((uniforms[0].z | 2348625865u) ^ (id & d)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        { uint t = c; c = a; a = t; }
        break;
      }
      case 6: {
        array[(d ^ d) & 3] = (-uniforms[2].z);
        c ^= (a << (c & 31));
        break;
      }
      case 2: {
        a ^= (min(c, d) + 7u);
        break;
      }
      }
    } else {
      c += ((u & 3) != (max(id, 3808567220u) & 3) ? max(c, 3173546891u) : (u | a));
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
  r.y += exchange[(id + 37) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 17) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 2) { break; }
  } }
  d = (id / (2u | 1));
  v ^= (u * uniforms[uniforms[2].z & 3].w);
  u = (uint(int(u) >> (v & 31)) << (2847406006u & 31));
  [forcecase] switch (id & 7) {
  case 1: {
    { uint t = b; b = d; d = t; }
    d = ((c | d) | (id - 1945217121u));
    break;
  }
  case 7: {
    [branch] if ((c < b ? v : b) < min(uniforms[2].z, id)) {
      array[max(b, 1477700607u) & 3] = ((id & 7) < 6 ? min(a, d) : (uniforms[1].z * id));
      [branch] if ((u % (3443800869u | 2)) < uniforms[1].z) {
        b += uint(min(int((uniforms[1].z - b)), int((countbits(id)))));
        u ^= (uint(min(int(u), int(2u))) + 7u);
        array[(-id) & 3] = uint(max(int(array[c & 3]), int(3322445608u)));
        [branch] if (int(min(c, a)) < int((id % (b | 2)))) { v = max(max(v, u), 1986458885u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        u = uniforms[2].z;
        a += d;
      }
      [branch] if (int(uint(min(int(u), int(v)))) < int(u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u ^= (uint(abs(int(uniforms[0].z))));
        a ^= uint(min(int(max(b, id)), int(71241612u)));
        c += min((c / (1049899704u | 1)), 2029050801u);
        c += ((id % (d | 2)) & (c * uniforms[1].z));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a += a;
        [branch] if ((((u + i0) ^ uint(max(int(uniforms[3].z), int(i0)))) & 1) == 0) { continue; }
      } }
      array[uint(min(int(b), int(a))) & 3] = uniforms[(id + 31u) & 3].w;
    }
    u += ((v % (v | 2)) % (2589104333u | 2));
    break;
  }
  case 3:
  case 2: {
    [branch] if ((firstbitlow(c)) < uint(int(id) >> (4294967280u & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    a ^= (firstbitlow(array[c & 3]));
    break;
  }
  default: {
    [branch] if (int((d >= id ? d : b)) < int(uint(max(int(id), int(1649550362u))))) {
      v += (uniforms[0].z >> (1905160551u & 31));
    }
    [forcecase] switch ((-b) & 7) {
    case 3:
    case 7: {
      v ^= (min(v, uniforms[3].z) ^ 842457014u);
      a ^= c;
      break;
    }
    case 0: {
      [forcecase] switch (uint(min(int(v), int(u))) & 7) {
      case 4: {
        a += ((c << (4294967280u & 31)) << (2147483648u & 31));
        [branch] if (((u | id) & 3) != (uniforms[c & 3].w & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        [branch] if ((-id) < max(a, 7u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        a += ((~b) & 2856548548u);
        a += max(uint(max(int(b), int(16777215u))), 2298389359u);
        break;
      }
      case 3: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 7: {
        v += min((u * 2338098253u), (v | uniforms[0].z));
        v += ((uniforms[2].z * 1849672124u) >> (uint(int(v) >> (u & 31)) & 31));
        break;
      }
      }
      break;
    }
    case 2:
    default: {
      [branch] if (int(v) >= int(array[d & 3])) {
        b += id;
        { uint t = b; b = c; c = t; }
        u += (int(max(v, u)) >= int(u) ? (u & 2707974277u) : v);
      } else {
        { uint t = c; c = a; a = t; }
        u ^= (max(uniforms[2].z, 0u) < uniforms[3].z ? (uniforms[3].z >> (v & 31)) : (firstbithigh(v)));
      }
      [branch] if (min(c, u) >= (c >= id ? a : id)) {
        v += uint(max(int(max(v, uniforms[1].z)), int(2600180662u)));
        d ^= ((int(uniforms[1].z) < int(v) ? b : id) ^ c);
        v ^= ((u / (4294967280u | 1)) ^ uniforms[1].z);
        a ^= uint(min(int((uniforms[0].z | 2760693040u)), int(316694502u)));
      } else {
        a += array[max(d, id) & 3];
      }
      break;
    }
    case 6: {
      array[(c | 2867805813u) & 3] = (((firstbithigh(v)) & 3) != ((d / (64u | 1)) & 3) ? (id - 3866809619u) : (uint(abs(int(v)))));
      break;
    }
    }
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
  r.y += exchange[(id + 2) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 16) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}

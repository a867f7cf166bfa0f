cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (c % (884146303u | 2)); c = t; }
  { precise uint t = v; a ^= t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((d - 1087688550u)) < int((d & 413183127u))) { break; }
      a += uint(min(int((c - uniforms[0].z)), int(7339392u)));
    } }
    [branch] if ((((a - 3185620717u) ^ a) & 1) == 0) { continue; }
    [branch] if ((((i0 < uniforms[0].z ? u : i0) ^ uint(int(i0) >> (16777215u & 31))) & 1) == 0) { { precise uint t = i0; d ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  [forcecase] switch ((v >> (u & 31)) & 7) {
  case 4: {
    { precise uint t = uniforms[(d - b) & 3].w; b += t; }
    [branch] if (int((uniforms[1].z + v)) >= int((firstbithigh(u)))) {
      array[(((id ^ id) & 1) == 0 ? d : a) & 3] = ((id & 7) < 2 ? uint(max(int(d), int(b))) : (c * 1509127404u));
    }
    break;
  }
  case 1: {
    [branch] if ((max(u, u) & 3) != ((v >> (uniforms[1].z & 31)) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b += (countbits(min(c, i0)));
      } }
      [branch] if (int((d >= a ? u : id)) >= int(min(b, b))) {
        a = uniforms[0].z;
      }
      array[(a * b) & 3] = (int((~b)) < int(b) ? (a & 2880269251u) : (id << (1684592947u & 31)));
    }
    break;
  }
  case 7:
  default: {
    [branch] if ((a + a) >= (id + 4068124413u)) {
      [branch] if (max(v, 65u) < u) {
        { precise uint t = d; d += t; }
        { uint t = b; b = a; a = t; }
      } else {
        a ^= v;
        { uint t = d; d = b; b = t; }
        b = ((id ^ 3982348257u) - (b - 16777215u));
        u ^= max(v, (uniforms[3].z / (uniforms[1].z | 1)));
      }
      a += d;
      [forcecase] switch ((u & 31u) & 7) {
      case 3: {
        c ^= u;
        array[(uniforms[0].z * 1817427282u) & 3] = ((b | 1400995820u) ^ (id % (c | 2)));
        break;
      }
      default:
      case 1: {
        array[max(v, b) & 3] = ((a & c) < u ? (d * 65535u) : (reversebits(c)));
        { precise uint t = ((countbits(d)) / (1303150226u | 1)); d ^= t; }
        break;
      }
      case 5: {
        [branch] if ((((v & 3) != (a & 3) ? b : a) & 3) != ((d / (2147483648u | 1)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } else {
      [branch] if (int((~u)) >= int(c)) {
        c = ((id & 7) < 2 ? (b << (b & 31)) : (b * a));
        d ^= (firstbithigh((c % (0u | 2))));
      } else {
        c ^= (int(uint(int(c) >> (a & 31))) >= int(c) ? u : c);
        c ^= ((d * d) / (670958812u | 1));
        d = ((id & 7) < 4 ? a : (a * a));
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a += (firstbithigh((firstbitlow(a))));
        { precise uint t = array[b & 3]; d = t; }
        [branch] if (int(max(id, a)) < int(c)) { c += (reversebits((-id))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
    array[d & 3] = (uint(int(b) >> (2160673645u & 31)) + 54587812u);
    break;
  }
  case 5: {
    [forcecase] switch ((d & 2794240099u) & 7) {
    case 5:
    case 0: {
      [branch] if (((uniforms[1].z ^ uint(min(int(u), int(v)))) & 1) == 0) {
        d = (int(max(b, id)) < int((u ^ a)) ? (d / (5u | 1)) : b);
        d = (uint(min(int(id), int(d))) | d);
        c = (a | 16u);
      } else {
        c += ((firstbitlow(c)) << ((int(b) >= int(a) ? b : c) & 31));
        c += (c % (uint(int(id) >> (b & 31)) | 2));
        c += ((d * d) ^ 65u);
      }
      break;
    }
    default: {
      d = c;
      break;
    }
    }
    [branch] if (int(max(c, id)) >= int((u * 2147483648u))) { array[array[id & 3] & 3] = ((reversebits(c)) - 14915851u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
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

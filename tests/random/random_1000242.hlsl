cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    a += c;
    [forcecase] switch ((u & 1079353468u) & 7) {
    case 0: {
      [branch] if (((id / (uniforms[2].z | 1)) & 3) != (uint(min(int(b), int(c))) & 3)) { array[(d * c) & 3] = (firstbitlow((i0 ^ c))); break; }
      [branch] if ((uint(min(int(a), int(933473550u))) & 3) != (b & 3)) { break; }
      break;
    }
    case 4: {
      [branch] if ((id & 3) != (uint(min(int(d), int(c))) & 3)) { break; }
      [branch] if ((i0 / (3u | 1)) >= (v ^ 32u)) { d += ((d / (3929144514u | 1)) ^ 2988410249u); break; }
      break;
    }
    case 7:
    default: {
      d = d;
      break;
    }
    case 6:
    case 5: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= array[(countbits(a)) & 3];
        a = array[min(c, 2283600082u) & 3];
        [branch] if (int((b >> (uniforms[2].z & 31))) >= int((a ^ 2533131094u))) { continue; }
      } }
      [forcecase] switch ((countbits(d)) & 7) {
      default: {
        d ^= (uint(int(a) >> (1868883041u & 31)) < i0 ? (a * c) : (a >> (id & 31)));
        b ^= (min(c, 3088069034u) ^ (a << (id & 31)));
        break;
      }
      case 3: {
        array[(reversebits(b)) & 3] = id;
        break;
      }
      case 6:
      case 5: {
        a = (((uint(max(int(b), int(0u))) ^ d) & 1) == 0 ? (d + id) : (countbits(uniforms[0].z)));
        break;
      }
      case 4: {
        [branch] if (((d ^ (b % (v | 2))) & 1) == 0) { v = min(u, 1556708778u); break; }
        b ^= ((v * 65535u) / ((v | 65535u) | 1));
        break;
      }
      case 2: {
        [branch] if (int((i0 ^ 2753949574u)) < int((i0 + uniforms[0].z))) { break; }
        d += (max(c, u) & id);
        break;
      }
      }
      break;
    }
    }
  } }
  [forcecase] switch ((a - 2u) & 7) {
  case 7: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((v % (16u | 2))) >= int(uniforms[uniforms[3].z & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= (uint(int(id) >> (a & 31)) / (0u | 1));
    } }
    [branch] if ((max(d, 3u) & 3) != (uint(int(b) >> (d & 31)) & 3)) {
      a += uint(max(int((uniforms[2].z << (id & 31))), int(2u)));
      { precise uint t = (min(id, id) << ((d ^ uniforms[0].z) & 31)); c = t; }
      { precise uint t = (-uint(max(int(c), int(3682488225u)))); d = t; }
    } else {
      v ^= (uniforms[v & 3].w / (895396095u | 1));
      b ^= uint(max(int((c | 5u)), int((int(d) < int(d) ? c : b))));
      u += uint(int((u >> (0u & 31))) >> (3878270936u & 31));
    }
    break;
  }
  case 3:
  case 6:
  case 4: {
    [branch] if ((v & 255u) >= (v * c)) {
      [branch] if ((countbits(d)) < (a << (c & 31))) { { precise uint t = d; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b = ((d & d) + (a | c));
      u += (int((uniforms[1].z & uniforms[1].z)) >= int((v + v)) ? min(uniforms[0].z, u) : (uniforms[3].z ^ v));
    } else {
      a += c;
    }
    { precise uint t = max((id | v), 4216463716u); b = t; }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      b = ((countbits(a)) * c);
      c += (c >> ((c & uniforms[0].z) & 31));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { precise uint t = c; d = t; }
      } }
      d += uint(min(int(id), int(array[b & 3])));
    } }
    break;
  }
  case 0: {
    c ^= ((firstbitlow(c)) >> (min(a, d) & 31));
    break;
  }
  }
  [branch] if (int(((id & 3) != (d & 3) ? d : c)) >= int(uint(max(int(d), int(16777215u))))) {
    { uint t = c; c = b; b = t; }
    u += (countbits((reversebits(v))));
    array[(id + 4235435424u) & 3] = min(uint(int(id) >> (c & 31)), id);
    { precise uint t = id; b += t; }
  } else {
    d = (countbits((id | a)));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    array[max(a, a) & 3] = ((((a ^ c) & 1) == 0 ? b : b) << (4097017791u & 31));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

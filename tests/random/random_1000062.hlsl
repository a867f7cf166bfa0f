cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 3) {
    [forcecase] switch (uint(max(int(u), int(2025473802u))) & 7) {
    case 7: {
      [branch] if ((uint(max(int(a), int(64u))) & 3) != ((b | b) & 3)) {
        u ^= ((v ^ 64u) | 3231073818u);
        v = ((firstbitlow(u)) << ((firstbithigh(v)) & 31));
      }
      c ^= (uniforms[3].z | (firstbitlow(d)));
      break;
    }
    case 1: {
      array[array[uniforms[2].z & 3] & 3] = min((int(id) < int(b) ? b : a), (b - 16777215u));
      c = b;
      break;
    }
    case 5: {
      [forcecase] switch (uint(min(int(a), int(3374869496u))) & 7) {
      case 0: {
        array[(v >> (b & 31)) & 3] = (array[id & 3] ^ 16u);
        b = c;
        break;
      }
      case 7:
      case 5:
      case 6: {
        [branch] if (int(u) < int(max(v, 392884590u))) { u += ((firstbithigh(u)) / ((firstbithigh(uniforms[2].z)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= max((int(a) >= int(b) ? id : d), 882681972u);
        break;
      }
      }
      d += ((((d | c) ^ (countbits(c))) & 1) == 0 ? (d * b) : c);
      break;
    }
    case 0: {
      [forcecase] switch (array[d & 3] & 7) {
      case 4: {
        v += uniforms[(v >> (uniforms[2].z & 31)) & 3].w;
        break;
      }
      case 0: {
        d ^= ((firstbitlow(c)) & 1008145836u);
        break;
      }
      default: {
        v ^= uniforms[uniforms[v & 3].w & 3].w;
        v = ((uniforms[2].z & 32u) << (u & 31));
        break;
      }
      case 5: {
        b += (v << (1197342391u & 31));
        v += u;
        break;
      }
      }
      break;
    }
    default: {
      d ^= ((id % (c | 2)) + 1107158933u);
      array[(uint(abs(int(b)))) & 3] = ((-id) ^ 16777215u);
      break;
    }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (min(v, v) < (u / (u | 1))) { { uint t = c; c = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 2) { array[(a * i0) & 3] = (((c & 3) != (i0 & 3) ? b : b) | (c / (3107423957u | 1))); break; }
      [branch] if (d < (((id ^ c) & 1) == 0 ? b : id)) { c += a; break; }
    } }
    [branch] if ((uint(max(int(a), int(c))) & 3) != ((b ^ 3415653836u) & 3)) {
      [branch] if ((reversebits(v)) < v) {
        array[min(c, id) & 3] = (id * uint(max(int(d), int(1423105970u))));
        d ^= ((d | v) % (d | 2));
        d += min(max(id, 2088182658u), 2147483647u);
        b ^= ((d ^ 3111485616u) | uint(max(int(u), int(c))));
      }
      u = uniforms[(u / (2678562978u | 1)) & 3].w;
      b ^= a;
      b = (uniforms[id & 3].w / (65535u | 1));
    }
  }
  [forcecase] switch ((((c ^ uniforms[2].z) & 1) == 0 ? id : d) & 7) {
  case 1: {
    v = uniforms[v & 3].w;
    v = ((firstbithigh(uniforms[2].z)) & 255u);
    break;
  }
  default: {
    [branch] if ((((v / (u | 1)) ^ (u / (16u | 1))) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((uniforms[u & 3].w & 3) != (uint(int(u) >> (i0 & 31)) & 3)) { break; }
        b = ((firstbitlow(d)) & 944172945u);
        v = u;
      } }
      a ^= ((b * 3196710705u) >> (1717789458u & 31));
      u += ((u + uniforms[1].z) ^ (u + 1712485812u));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint t = b; b = a; a = t; }
        a ^= uniforms[(id - a) & 3].w;
        b += ((countbits(b)) ^ 2251529408u);
        { uint t = b; b = d; d = t; }
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int((c * 1440150247u)) < int((b | 3u))) { break; }
      } }
    }
    break;
  }
  case 4:
  case 2: {
    u ^= (uniforms[1].z << (871630271u & 31));
    break;
  }
  }
  array[max(id, 1997697202u) & 3] = ((~id) << ((countbits(b)) & 31));
  [branch] if ((v - v) < (v & u)) {
    d ^= ((c >= c ? id : id) / (1709647285u | 1));
  } else {
    b = c;
    d = c;
  }
  u ^= (firstbitlow((uniforms[1].z << (uniforms[3].z & 31))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 9) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 34) % 42];
  result[id] = r;
}

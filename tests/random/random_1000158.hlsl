cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= array[(countbits(b)) & 3];
  a = b;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((a ^ id)) >= int((i0 >= c ? a : i0))) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a += ((a / (d | 1)) / (4108343438u | 1));
        v += (uint(min(int(u), int(uniforms[1].z))) ^ 64u);
      } }
      u ^= uniforms[3].z;
      a = min((a >> (v & 31)), uniforms[c & 3].w);
    }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        array[uint(min(int(id), int(64u))) & 3] = array[uint(int(c) >> (d & 31)) & 3];
      } }
      b ^= ((id | 3u) % ((i1 >> (c & 31)) | 2));
      c += (uint(int(c) >> (id & 31)) << (5u & 31));
      [branch] if (int((uniforms[0].z & uniforms[0].z)) < int(uint(int(v) >> (2924079545u & 31)))) {
        u ^= (u | (uint(abs(int(i0)))));
        c = ((c ^ 3154574871u) | (c | a));
        a = d;
        d = (uint(min(int(d), int(3828962305u))) | (-i0));
      } else {
        c ^= ((id - id) | uint(int(d) >> (a & 31)));
      }
    } }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      d += min((u + b), (int(c) < int(a) ? a : b));
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((a | a) ^ array[a & 3]) & 1) == 0) { continue; }
    [forcecase] switch (uint(int(v) >> (542035420u & 31)) & 7) {
    case 2:
    case 1: {
      b += (((b ^ uint(min(int(id), int(1337303082u)))) & 1) == 0 ? (firstbitlow(a)) : max(a, c));
      break;
    }
    case 0: {
      [branch] if (int((u & i0)) >= int((~u))) {
        a += uint(int((firstbitlow(d))) >> (3320363817u & 31));
        b += ((a / (id | 1)) / ((firstbitlow(a)) | 1));
      }
      [branch] if (((i0 ^ (uniforms[2].z / (v | 1))) & 1) == 0) {
        { uint t = a; a = c; c = t; }
        b = uint(int((c << (16u & 31))) >> ((i0 + d) & 31));
        v += ((u % (i0 | 2)) << (max(u, 16u) & 31));
        u = min((uint(abs(int(u)))), (firstbitlow(v)));
      }
      break;
    }
    default:
    case 7:
    case 4: {
      { uint t = b; b = c; c = t; }
      break;
    }
    }
    [branch] if (int((b | a)) < int(min(b, a))) {
      u += v;
      [branch] if (int(i0) < int(uint(int(uniforms[0].z) >> (2147483647u & 31)))) {
        b ^= uint(min(int((id | 4037875119u)), int(3131501780u)));
      }
      [branch] if (int(uint(max(int(b), int(id)))) < int(array[b & 3])) {
        a ^= ((u / (i0 | 1)) >> (31u & 31));
        u += (uint(int(uniforms[0].z) >> (u & 31)) << (u & 31));
        u = (uniforms[uniforms[1].z & 3].w - 7u);
        v += (countbits((uniforms[1].z + i0)));
      }
    } else {
      { uint t = b; b = a; a = t; }
    }
    [branch] if (((b % (16777215u | 2)) & 3) != ((a + uniforms[2].z) & 3)) { continue; }
  } }
  d = uint(min(int(array[a & 3]), int(2990890981u)));
  [branch] if (((b & 2433886561u) & 3) != ((id - d) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 6) { u ^= v; break; }
        u ^= i0;
      } }
      [forcecase] switch ((~b) & 7) {
      case 6:
      case 7: {
        u += v;
        v += uint(int(v) >> (((uniforms[3].z & 3) != (u & 3) ? i0 : i0) & 31));
        break;
      }
      case 3: {
        u = (uniforms[3].z | (uniforms[0].z < uniforms[1].z ? u : uniforms[0].z));
        break;
      }
      case 5:
      default: {
        u ^= ((u % (16777215u | 2)) >> (1101545985u & 31));
        break;
      }
      case 0: {
        { uint t = c; c = b; b = t; }
        break;
      }
      }
      [branch] if (((a ^ c) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    d = ((b << (id & 31)) * (u * 992094848u));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(uint(int(i0) >> (i0 & 31))) < int((v | u))) { v ^= (i0 & (((v ^ u) & 1) == 0 ? i0 : i0)); continue; }
      v += ((int(u) >= int(v) ? i0 : v) << (3506932514u & 31));
      a = (min(b, 64u) * 16u);
    } }
  }
  [forcecase] switch ((b | a) & 7) {
  case 7: {
    [branch] if ((((uniforms[2].z | 3u) ^ (((uniforms[1].z ^ uniforms[1].z) & 1) == 0 ? uniforms[2].z : uniforms[2].z)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u = min(uint(max(int(u), int(843506158u))), u);
        v ^= (min(uniforms[3].z, 65u) | 3492925063u);
        u = ((v ^ v) - uniforms[uniforms[3].z & 3].w);
      } }
      u ^= uniforms[3].z;
      [branch] if ((v >> (3905072263u & 31)) >= (d | 1936005927u)) {
        a += (c + (firstbithigh(d)));
        a = uint(int(max(d, 2200892248u)) >> (830767596u & 31));
        u ^= (firstbithigh((uniforms[2].z + u)));
        b += (max(id, id) - (-b));
      } else {
        u += (int(max(v, 3u)) < int(v) ? (v << (v & 31)) : uniforms[uniforms[2].z & 3].w);
      }
      b = (min(u, 3691916888u) + max(id, uniforms[0].z));
    }
    u += v;
    break;
  }
  case 6: {
    [branch] if ((((~v) ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  default:
  case 2:
  case 4: {
    b = (firstbithigh((c - 3901263988u)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((a - 2u) & 3) != (id & 3)) { b = c; break; }
      b ^= ((a - b) % ((d | id) | 2));
      [branch] if (int((uniforms[2].z - i0)) >= int(i0)) { a = uniforms[max(id, c) & 3].w; break; }
      [branch] if (array[b & 3] >= (a + 2024151003u)) { break; }
    } }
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
  r.w += exchange[(id + 9) % 42];
  result[id] = r;
}

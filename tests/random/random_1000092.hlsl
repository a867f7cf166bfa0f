cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(b) < int(uint(int(d) >> (c & 31)))) {
      [branch] if (int(uint(max(int(d), int(c)))) >= int((b ^ 4294967280u))) {
        [branch] if ((id & 7) < 2) { b = (max(d, 4294967280u) & (d + id)); continue; }
      }
      [forcecase] switch (uint(int(i0) >> (c & 31)) & 7) {
      case 2: {
        { precise uint t = (reversebits(uint(max(int(a), int(a))))); c = t; }
        { uint t = a; a = d; d = t; }
        break;
      }
      default: {
        a = ((uniforms[3].z << (i0 & 31)) >> ((id - c) & 31));
        { precise uint t = uint(min(int((a - id)), int((float(int(d)) >= float(id) ? a : 904475842u)))); a += t; }
        break;
      }
      case 4: {
        { precise uint t = id; c += t; }
        break;
      }
      case 0: {
        v ^= ((uniforms[1].z << (v & 31)) % (v | 2));
        break;
      }
      case 6: {
        { uint t = c; c = b; b = t; }
        [branch] if ((id + v) < (b >= c ? uniforms[2].z : a)) { break; }
        break;
      }
      }
    }
    u = ((u | 1179513730u) & 2147483647u);
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int((countbits(uniforms[1].z))) >= int((b % (3062658674u | 2)))) { array[(~d) & 3] = ((id >> (4055167390u & 31)) + (d | b)); break; }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        { precise uint t = ((i1 | id) | 1519305818u); a = t; }
        c = (id >> (5u & 31));
        d ^= ((d % (2464261536u | 2)) - array[b & 3]);
      } }
    } }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        array[(a + id) & 3] = (d | (uint(abs(int(b)))));
        { uint t = c; c = d; d = t; }
      } }
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        { precise uint t = uniforms[id & 3].w; d = t; }
        [branch] if (max(a, 3095034156u) >= (a < id ? a : c)) { b = i0; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { precise uint t = ((i0 | c) + (d - id)); a ^= t; }
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        array[uniforms[c & 3].w & 3] = b;
        [branch] if (((uint(min(int(i0), int(v))) ^ u) & 1) == 0) { { precise uint t = (max(c, uniforms[1].z) - (d & 4294967295u)); a = t; } break; }
      } }
    } }
  } }
  [forcecase] switch (b & 7) {
  case 0:
  case 3: {
    { precise uint t = a; b += t; }
    break;
  }
  default: {
    [branch] if (min(u, uniforms[0].z) < uniforms[3].z) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((((v ^ uniforms[1].z) ^ min(uniforms[2].z, v)) & 1) == 0) {
      [branch] if ((firstbithigh(d)) >= (u << (d & 31))) { u ^= (max(u, uniforms[2].z) >> ((v << (u & 31)) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (array[c & 3] & 7) {
      case 4: {
        c += uniforms[d & 3].w;
        array[v & 3] = min((d & c), 2698549455u);
        break;
      }
      case 3: {
        a = max(min(a, 3145265624u), (uint(abs(int(uniforms[3].z)))));
        break;
      }
      case 0: {
        d += ((d ^ id) * (firstbitlow(id)));
        break;
      }
      case 5:
      default: {
        a += ((c & 3) != (array[b & 3] & 3) ? (a >> (3990862883u & 31)) : uniforms[d & 3].w);
        break;
      }
      case 2: {
        b = ((a ^ u) << (4294967280u & 31));
        break;
      }
      }
    } else {
      [forcecase] switch ((id & c) & 7) {
      case 7: {
        u = (uint(abs(int(min(uniforms[2].z, v)))));
        b += (uint(int(b) >> (3593267056u & 31)) - (b << (1143642991u & 31)));
        break;
      }
      case 4: {
        v ^= ((countbits(v)) & v);
        c += uint(max(int(max(d, uniforms[2].z)), int(((u & 3) != (b & 3) ? b : id))));
        break;
      }
      case 0: {
        v ^= uniforms[3].z;
        array[(uint(abs(int(a)))) & 3] = ((-b) * 3450090019u);
        break;
      }
      default: {
        b = ((u << (uniforms[1].z & 31)) >> (3u & 31));
        a ^= ((v | c) << ((d / (c | 1)) & 31));
        break;
      }
      }
      [branch] if ((id & 7) < 1) {
        { uint t = a; a = d; d = t; }
        d = c;
      }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((int(u) < int(uniforms[0].z) ? u : i0) & 3) != (uint(min(int(i0), int(v))) & 3)) {
      [branch] if ((id & 7) < 2) { { precise uint t = ((a / (i0 | 1)) * 2147483648u); d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { precise uint t = ((b * c) / ((countbits(c)) | 1)); b = t; }
      [branch] if (((b >> (5u & 31)) & 3) != (uint(int(v) >> (c & 31)) & 3)) { continue; }
      [branch] if (a >= b) { break; }
    }
    [forcecase] switch ((uniforms[2].z + 0u) & 7) {
    case 0: {
      b = min((u >= b ? u : c), array[u & 3]);
      { precise uint t = (max(a, 181256088u) * 641u); d += t; }
      break;
    }
    case 2: {
      [branch] if (int((firstbithigh(id))) >= int(id)) { d ^= array[(b & d) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((reversebits(v)) & 7) {
      case 6: {
        [branch] if ((uint(abs(int(i0)))) >= v) { break; }
        b ^= uint(int((a + 4294967280u)) >> (i0 & 31));
        break;
      }
      case 2: {
        b ^= uint(int((i0 * d)) >> ((b & 7u) & 31));
        array[(u >= d ? b : u) & 3] = uniforms[(id << (705410893u & 31)) & 3].w;
        break;
      }
      default: {
        { uint t = d; d = c; c = t; }
        { precise uint t = (min(a, 1070572790u) * 5u); a = t; }
        break;
      }
      }
      break;
    }
    default: {
      array[id & 3] = min(uint(min(int(c), int(c))), uint(int(b) >> (id & 31)));
      break;
    }
    case 1: {
      [forcecase] switch (b & 7) {
      default: {
        { precise uint t = max((id << (b & 31)), 2556171671u); b ^= t; }
        { precise uint t = (firstbitlow(uint(min(int(c), int(1583636105u))))); b += t; }
        break;
      }
      case 0: {
        c ^= uniforms[3].z;
        array[b & 3] = uint(min(int(uniforms[id & 3].w), int(b)));
        break;
      }
      case 5: {
        a = ((firstbithigh(i0)) << (458736609u & 31));
        u = (countbits(u));
        break;
      }
      case 6: {
        { precise uint t = d; d += t; }
        { uint t = c; c = a; a = t; }
        break;
      }
      case 1: {
        c ^= max((c % (2147483647u | 2)), (uint(abs(int(u)))));
        c = (uint(min(int(b), int(b))) / (id | 1));
        break;
      }
      case 2: {
        [branch] if ((d / (3839103325u | 1)) >= (c >> (4294967295u & 31))) { array[(firstbithigh(id)) & 3] = ((((id & 7) < 1 ? b : c) & 3) != (v & 3) ? (~b) : (c * i0)); break; }
        array[(i0 + d) & 3] = ((d ^ c) & 641u);
        break;
      }
      }
      break;
    }
    case 6: {
      [branch] if (int((id | id)) < int(min(c, 0u))) { { precise uint t = ((id & 7) < 3 ? (id - id) : c); d ^= t; } break; }
      [branch] if ((id & 7) < 4) { break; }
      break;
    }
    }
    d = ((uniforms[0].z + 2147483647u) & 32u);
    [branch] if ((b & 3) != ((-b) & 3)) {
      [branch] if (((uint(int(c) >> (d & 31)) ^ (reversebits(a))) & 1) == 0) { continue; }
      { precise uint t = (firstbitlow(uint(int(c) >> (id & 31)))); b = t; }
      d += ((uint(abs(int(a)))) / (3880940826u | 1));
    } else {
      b += c;
      [branch] if ((id & 7) < 3) { continue; }
      c = ((a & 3) != (d & 3) ? (c >> (1427386873u & 31)) : (i0 < b ? v : d));
    }
  } }
  c += b;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d += ((((u ^ c) & 1) == 0 ? a : id) - uint(min(int(b), int(a))));
  } }
  c = (firstbitlow(a));
  [forcecase] switch ((a / (16u | 1)) & 7) {
  case 3: {
    { precise uint t = (min(c, c) << (0u & 31)); b += t; }
    break;
  }
  default: {
    a = max((b - 3051964322u), uint(min(int(v), int(d))));
    break;
  }
  case 6:
  case 1: {
    [branch] if (int(uniforms[1].z) >= int((u / (3007460299u | 1)))) {
      c ^= (uint(abs(int(array[a & 3]))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b += (array[b & 3] / ((c + uniforms[0].z) | 1));
        [branch] if (int((firstbitlow(i0))) >= int(uint(max(int(v), int(u))))) { d = a; break; }
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u ^= (u * (uniforms[3].z + 2881178325u));
      } }
    } else {
      [branch] if ((countbits(v)) >= u) {
        [branch] if ((c + 4294967295u) >= (a >> (c & 31))) { { uint t = b; b = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[((id & 7) < 2 ? a : d) & 3] = min((reversebits(v)), (uniforms[0].z ^ 380233743u));
        a += c;
        a += c;
      }
      d += max((b - 358123745u), 486696646u);
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((u << (3589388473u & 31))) < int(uint(max(int(v), int(374536562u))))) {
        c ^= uint(max(int(id), int(898620942u)));
        b ^= (array[a & 3] % ((uniforms[3].z >> (b & 31)) | 2));
        c ^= ((b + b) >= (d - a) ? uniforms[d & 3].w : uint(int(b) >> (d & 31)));
        c ^= ((d - id) << ((i0 >= a ? u : a) & 31));
      } else {
        a = c;
        b ^= c;
        a ^= (id & 283670882u);
      }
      [forcecase] switch (uniforms[i0 & 3].w & 7) {
      case 0: {
        d ^= uniforms[max(d, uniforms[3].z) & 3].w;
        d = ((uniforms[2].z % (d | 2)) >= (b << (2870812226u & 31)) ? v : uniforms[0].z);
        break;
      }
      case 1:
      case 3: {
        a = ((firstbitlow(id)) << (296247122u & 31));
        break;
      }
      case 6: {
        c += ((uniforms[3].z % (1708697251u | 2)) % (3u | 2));
        break;
      }
      case 5: {
        [branch] if (int((b % (d | 2))) < int((a | i0))) { break; }
        break;
      }
      default: {
        { precise uint t = a; a += t; }
        u ^= ((firstbithigh(u)) | (v << (1692811570u & 31)));
        break;
      }
      }
      [branch] if (int(max(d, 3563939643u)) >= int((d & b))) {
        a = uint(min(int(max(c, id)), int((c << (2627982905u & 31)))));
        a += (uint(int(u) >> (b & 31)) ^ (firstbithigh(b)));
        { uint t = c; c = b; b = t; }
      } else {
        [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((firstbitlow(b)) < (countbits(id))) { array[(firstbithigh(b)) & 3] = uint(max(int((d & 2679827612u)), int(d))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((int(b) >= int(d) ? c : b) < v) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if (((b ^ array[d & 3]) & 1) == 0) { break; }
    } }
    break;
  }
  case 5:
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (array[v & 3] >= c) { break; }
      [branch] if (int(a) < int(c)) {
        { uint t = b; b = d; d = t; }
        d = ((a - 0u) * (uint(abs(int(b)))));
        [branch] if (((-uniforms[0].z) & 3) != ((uniforms[1].z - v) & 3)) { break; }
        { precise uint t = (c >> (4294967280u & 31)); c += t; }
      }
      [branch] if ((((id * a) ^ (b / (i0 | 1))) & 1) == 0) {
        [branch] if (int((c << (b & 31))) < int((a - 64u))) { continue; }
      }
      [branch] if ((d & 3) != (d & 3)) {
        a += uint(int(uint(min(int(id), int(255u)))) >> (32u & 31));
      }
    } }
    a += uint(max(int((id & b)), int(2776498541u)));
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
  r.y += exchange[(id + 21) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 5) % 42];
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  [forcecase] switch ((u ^ uniforms[3].z) & 7) {
  case 7: {
    e6 = min((u << (2104782202u & 31)), 1u);
    [branch] if (int((e11 + 3205113662u)) < int((e13 >> (e17 & 31)))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int(uint(max(int(e16), int(110478316u)))) < int(e14)) { array[array[e7 & 3] & 3] = (reversebits((e14 % (2153033751u | 2)))); continue; }
        [branch] if (((uniforms[u & 3].w ^ (countbits(v))) & 1) == 0) { break; }
        { uint t = e7; e7 = e18; e18 = t; }
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint old; InterlockedAnd(slots[id], (e4 ^ 2626561719u), old); d ^= old; }
        [branch] if ((u ^ 4180459233u) >= (firstbitlow(i0))) { break; }
        u ^= uniforms[u & 3].w;
        { precise uint t = (e4 ^ (uint(abs(int(e4))))); e4 ^= t; }
      } }
      [branch] if (int((uniforms[1].z & v)) < int(uniforms[v & 3].w)) {
        e7 += (uint(max(int(e3), int(65535u))) % ((e17 >= u ? e0 : e19) | 2));
        b = ((e6 - e7) | 3735649617u);
      }
      [branch] if (e17 >= (v - uniforms[3].z)) {
        u += (countbits((int(v) < int(v) ? v : v)));
        e17 ^= ((e7 | e5) & (e3 + d));
      } else {
        v = ((v % (3u | 2)) >> ((v / (522892435u | 1)) & 31));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((i0 * i0) < (uniforms[1].z | 747172u)) { { uint t = e5; e5 = e12; e12 = t; } continue; }
      } }
      e18 = uint(max(int((e5 / (u | 1))), int(1521465993u)));
      [branch] if (int(u) >= int(u)) {
        { precise uint t = e15; e1 = t; }
        array[uint(min(int(uniforms[1].z), int(e8))) & 3] = ((e0 - 1u) << (3072423801u & 31));
        e4 += array[(e8 << (4284255161u & 31)) & 3];
      } else {
        u = u;
      }
      array[(uniforms[2].z | v) & 3] = e15;
    }
    break;
  }
  default: {
    [branch] if (((uniforms[0].z | 4294967295u) & 3) != (uniforms[3].z & 3)) {
      e19 = array[(e7 % (e15 | 2)) & 3];
      e4 ^= e9;
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        e1 ^= array[(reversebits(e3)) & 3];
      } }
      [branch] if (e5 >= uint(int(e14) >> (3114433784u & 31))) {
        u ^= uint(min(int(u), int((v % (3u | 2)))));
      } else {
        e16 += e13;
        e15 = c;
        array[((id & 7) < 4 ? e16 : e1) & 3] = min((((e11 ^ v) & 1) == 0 ? e17 : e8), 3562584750u);
        { precise uint t = e12; e12 += t; }
      }
      e12 ^= e1;
      [forcecase] switch (uint(int(u) >> (v & 31)) & 7) {
      case 7: {
        { uint old; InterlockedExchange(slots[id], (e2 / (e11 | 1)), old); a ^= old; }
        break;
      }
      case 5: {
        array[e14 & 3] = e19;
        break;
      }
      case 4: {
        { precise uint t = (countbits((countbits(e6)))); e1 += t; }
        e1 = array[max(u, d) & 3];
        break;
      }
      }
    }
    break;
  }
  case 1: {
    { precise uint t = ((e3 * 2438030405u) ^ (e19 / (e17 | 1))); d += t; }
    { uint t = e12; e12 = e6; e6 = t; }
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint old; InterlockedAdd(slots[id], id, old); a ^= old; }
      [branch] if ((d & 3u) >= (uint(abs(int(e7))))) {
        [branch] if (uint(min(int(b), int(e5))) < (e4 | 4063143286u)) { { precise uint t = ((e19 | 65535u) >= (e13 / (e14 | 1)) ? i0 : (b & e16)); e13 ^= t; } break; }
        e17 ^= (int(d) >= int(((e6 & 3) != (e5 & 3) ? e16 : e13)) ? (countbits(a)) : (e9 ^ e18));
        { uint old; InterlockedAnd(slots[id], e3, old); c ^= old; }
      } else {
        [branch] if (uint(int(i0) >> (3450539301u & 31)) >= (uniforms[1].z ^ i0)) { continue; }
        a ^= b;
        e0 += (firstbitlow(e11));
      }
      [branch] if (int((u >> (569328090u & 31))) >= int((int(v) < int(u) ? v : i0))) {
        { uint old; InterlockedXor(slots[id], uint(max(int(u), int(3801615530u))), old); c ^= old; }
      } else {
        array[e12 & 3] = e0;
        { precise uint t = c; e11 += t; }
        e3 = ((e16 + 2474464401u) ^ (-e1));
        array[e4 & 3] = array[uint(max(int(e17), int(4162012070u))) & 3];
      }
      v ^= (countbits(uniforms[u & 3].w));
    } }
    array[array[e0 & 3] & 3] = array[e7 & 3];
    break;
  }
  case 3: {
    e18 = ((e4 >> (569084308u & 31)) | uint(max(int(b), int(1u))));
    { precise uint t = (-(firstbithigh(e12))); e0 += t; }
    break;
  }
  case 5: {
    [forcecase] switch ((countbits(v)) & 7) {
    case 6:
    case 3: {
      [forcecase] switch ((uint(abs(int(b)))) & 7) {
      case 2:
      case 3: {
        { uint old; InterlockedAnd(slots[id], ((e16 & 3) != (e15 & 3) ? e7 : d), old); a ^= old; }
        { uint t = e8; e8 = a; a = t; }
        break;
      }
      default: {
        [branch] if ((uint(abs(int(uniforms[1].z)))) < (v << (963801458u & 31))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      { precise uint t = e16; d = t; }
      break;
    }
    default: {
      [branch] if (((v | uniforms[0].z) & 3) != ((u < v ? v : uniforms[3].z) & 3)) {
        u += max((u * u), 2u);
        e0 += ((e17 - e8) * (c - e2));
        e3 = uint(max(int((id | b)), int(uniforms[e8 & 3].w)));
        array[(e6 & e16) & 3] = (max(e12, e16) % ((id / (e0 | 1)) | 2));
      }
      { precise uint t = array[e3 & 3]; e18 += t; }
      break;
    }
    case 1: {
      e15 += (-(e3 ^ 65u));
      break;
    }
    case 2:
    case 4: {
      u = uniforms[1].z;
      break;
    }
    }
    { precise uint t = e4; e10 = t; }
    break;
  }
  }
  e11 = (id << (65535u & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 5) { array[(e15 | i0) & 3] = e9; break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    e2 += array[(d % (3153793633u | 2)) & 3];
    [branch] if (((i0 ^ (u % (v | 2))) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = e10; e10 = e18; e18 = t; }
  } }
  [branch] if (((u | 576135583u) & 3) != ((u < uniforms[3].z ? v : u) & 3)) {
    [forcecase] switch ((uniforms[2].z < v ? uniforms[0].z : v) & 7) {
    case 5: {
      v += (max(uniforms[3].z, 2824987040u) | 16u);
      break;
    }
    case 6: {
      [branch] if (int(d) >= int(((c & 3) != (e18 & 3) ? e18 : v))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 0:
    case 2: {
      { precise uint t = e5; e18 += t; }
      break;
    }
    }
    e4 = (-(e4 << (id & 31)));
    [forcecase] switch (uint(int(uniforms[2].z) >> (3529651005u & 31)) & 7) {
    default: {
      e18 += uint(max(int((uniforms[0].z - 931490683u)), int((((v ^ e0) & 1) == 0 ? e5 : v))));
      break;
    }
    case 6: {
      [forcecase] switch ((uniforms[3].z >> (492048045u & 31)) & 7) {
      default: {
        b += (firstbitlow((id & 2990480410u)));
        break;
      }
      case 1: {
        e11 = uint(max(int((~id)), int((e17 ^ e0))));
        break;
      }
      case 0: {
        array[array[e15 & 3] & 3] = (e14 | (e12 ^ uniforms[2].z));
        break;
      }
      case 5:
      case 7: {
        { uint t = e8; e8 = b; b = t; }
        e4 += c;
        break;
      }
      case 6: {
        e18 = e7;
        array[(d << (2972511428u & 31)) & 3] = ((firstbitlow(u)) * 4219627596u);
        break;
      }
      }
      break;
    }
    case 5: {
      array[max(uniforms[1].z, e7) & 3] = ((e12 >> (e16 & 31)) % (((id & 7) < 6 ? id : uniforms[1].z) | 2));
      break;
    }
    case 3:
    case 1:
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= uniforms[(u & v) & 3].w;
      } }
      break;
    }
    }
  } else {
    { uint old; InterlockedCompareExchange(slots[id], (e16 ^ e8), (e12 - e4), old); b ^= old; }
    { uint old; InterlockedAnd(slots[id], max(c, e18), old); b ^= old; }
    e4 ^= ((e9 & e8) | (e16 | 65535u));
  }
  [forcecase] switch (uint(int(e15) >> (c & 31)) & 7) {
  case 5: {
    { precise uint t = a; e8 ^= t; }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      e15 += ((id & 7) < 5 ? (firstbithigh(e4)) : (e3 | e5));
    } }
    break;
  }
  default: {
    d = (((e6 & 3) != (v & 3) ? d : e11) * e11);
    e7 ^= max(e9, 0u);
    break;
  }
  case 0: {
    array[min(e19, 3090867068u) & 3] = (e11 + (id << (e14 & 31)));
    break;
  }
  }
  [branch] if ((v ^ u) < (u << (uniforms[0].z & 31))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v ^= ((uniforms[3].z | uniforms[0].z) - uniforms[uniforms[3].z & 3].w);
      v = ((u * u) * max(v, uniforms[3].z));
    } }
  } else {
    [branch] if (int(e8) < int((e7 / (id | 1)))) { { uint t = e5; e5 = e8; e8 = t; } return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    e0 ^= e6;
  }
  e18 ^= min(e16, (b - uniforms[0].z));
  a += (uint(min(int(e2), int(e19))) >> ((e14 / (e0 | 1)) & 31));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((e2 << (e19 & 31)) >= (v >> (u & 31))) { continue; }
    [branch] if (int(min(i0, uniforms[1].z)) < int(uniforms[u & 3].w)) {
      e18 ^= ((uint(abs(int(e7)))) << (2u & 31));
      { precise uint t = b; b ^= t; }
    } else {
      { precise uint t = uniforms[array[e17 & 3] & 3].w; b = t; }
      e14 += uniforms[3].z;
      [branch] if ((((e16 + d) ^ (e8 * e1)) & 1) == 0) {
        v += ((u << (v & 31)) + uniforms[i0 & 3].w);
        { uint t = e14; e14 = e9; e9 = t; }
        [branch] if ((id & 7) < 4) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        e3 = ((e14 | v) % (64u | 2));
      } else {
        [branch] if (int((v - 3986590293u)) >= int((e13 / (e5 | 1)))) { continue; }
        u += ((int(u) >= int(v) ? i0 : u) | 1591850325u);
        u += (uint(min(int(v), int(164239085u))) - uint(max(int(v), int(i0))));
        u = (v << (1551206231u & 31));
      }
      e1 ^= e18;
    }
  } }
  d += (countbits((e19 * 16u)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((e9 >> (i0 & 31))) < int((e16 | e12))) { continue; }
  } }
  { uint old; InterlockedAdd(slots[id], (e10 & e12), old); b ^= old; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(i0) >= int(uniforms[3].z)) { e9 = ((e6 - 65u) < uint(int(uniforms[1].z) >> (u & 31)) ? id : max(e2, e2)); break; }
    v = (uint(max(int(v), int(uniforms[3].z))) % (max(u, 2590643246u) | 2));
  } }
  [branch] if ((firstbithigh(uniforms[1].z)) >= (reversebits(u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c ^= uint(max(int((e6 << (d & 31))), int((uniforms[0].z & e19))));
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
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

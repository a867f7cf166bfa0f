cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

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
  u += uint(int(u) >> ((firstbitlow(v)) & 31));
  v = uint(min(int((uniforms[1].z / (1643723538u | 1))), int(641u)));
  e16 ^= e15;
  e3 = e6;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((d % (328036412u | 2)) >= array[e19 & 3]) {
      v += v;
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v ^= max((i1 + i1), 2860231102u);
        [branch] if (typed[b & 63] >= (-e1)) { continue; }
      } }
    }
    [forcecase] switch ((u - e16) & 7) {
    case 5: {
      [branch] if (int((v + 4294967295u)) < int((i0 * uniforms[1].z))) {
        [branch] if ((uniforms[1].z % (uniforms[0].z | 2)) < source[uniforms[0].z % 42].x) { e11 = ((e8 ^ e11) % (16u | 2)); break; }
      }
      [branch] if ((((i0 * e15) ^ b) & 1) == 0) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 7: {
      [branch] if (int((firstbithigh(v))) >= int((v - 871076787u))) {
        e3 ^= e19;
        e18 = (uint(abs(int(typed[e19 & 63]))));
        v = raw.Load(((i0 >> (1u & 31)) & 63) * 4);
      } else {
        [branch] if (int((v < e14 ? i0 : b)) < int(min(e4, 770934704u))) { u = ((i0 << (i0 & 31)) + (v ^ i0)); break; }
        u += u;
        e11 = ((reversebits(e2)) / (3983309227u | 1));
      }
      break;
    }
    case 1: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((uint(int(e1) >> (65535u & 31)) & 3) != ((uniforms[3].z ^ 368018625u) & 3)) { continue; }
      } }
      [branch] if (((e4 % (e10 | 2)) & 3) != ((e16 & v) & 3)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 6: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        u += u;
        e13 ^= array[(id >> (3945032620u & 31)) & 3];
        array[((e5 & 3) != (e0 & 3) ? e14 : e3) & 3] = min(e17, 2u);
        { uint old; InterlockedAnd(slots[id], (countbits(e15)), old); b ^= old; }
      } }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (id < (e0 / (641u | 1))) { v = (i1 % ((firstbitlow(v)) | 2)); continue; }
        e1 += i0;
        e14 ^= raw.Load((max(e7, 5u) & 63) * 4);
        u ^= (max(u, 5u) ^ (v | u));
      } }
      break;
    }
    }
    [branch] if ((id & 7) < 1) {
      [forcecase] switch ((i0 - 298224400u) & 7) {
      case 4: {
        [branch] if (max(e1, e6) < array[d & 3]) { e8 ^= max((e13 / (422458888u | 1)), source[e14 % 42].y); break; }
        e1 = ((e15 ^ 2332174514u) >> (uint(int(e1) >> (e9 & 31)) & 31));
        break;
      }
      default:
      case 3: {
        [branch] if (int(u) < int((uniforms[1].z | uniforms[0].z))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        [branch] if ((max(e5, e0) & 3) != (e15 & 3)) { break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (int(uint(int(i0) >> (4062395749u & 31))) >= int((int(e2) >= int(e9) ? e6 : e1))) { e4 ^= ((e3 & e5) & (e0 + e19)); break; }
        e17 ^= c;
        { uint t = e13; e13 = e0; e0 = t; }
        e9 ^= (int((e11 + e11)) < int((e2 >> (3536189595u & 31))) ? (e13 / (4294967280u | 1)) : (e18 << (1743439151u & 31)));
      } }
    }
    [forcecase] switch ((u >= uniforms[0].z ? i0 : u) & 7) {
    case 7:
    case 3: {
      array[e13 & 3] = (~(i0 & u));
      v = uniforms[(u % (i0 | 2)) & 3].w;
      break;
    }
    case 6: {
      [branch] if (e12 >= raw.Load((e19 & 63) * 4)) { u += (firstbitlow(uint(min(int(i0), int(1967465511u))))); return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((c / (id | 1)) < min(e10, e10)) { break; }
      break;
    }
    case 2: {
      [branch] if (int((e11 * e2)) < int(uint(max(int(e16), int(a))))) { v = (((v + u) & 3) != (raw.Load((u & 63) * 4) & 3) ? uniforms[1].z : uint(min(int(uniforms[2].z), int(2381487674u)))); break; }
      break;
    }
    default:
    case 5: {
      [branch] if (int((u << (u & 31))) < int(v)) {
        u += uint(int((reversebits(i0))) >> (31u & 31));
        d += ((((e12 ^ b) & 1) == 0 ? v : e3) << (array[e13 & 3] & 31));
        { uint t = b; b = e0; e0 = t; }
        array[e11 & 3] = max((e6 ^ v), 3733799378u);
      }
      [branch] if (int((e0 << (i0 & 31))) >= int(d)) { v = v; break; }
      break;
    }
    }
  } }
  e14 = min((e3 << (2821761149u & 31)), ((e3 & 3) != (c & 3) ? e10 : e7));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    e11 += e6;
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch (u & 7) {
    case 3: {
      [branch] if (raw.Load((e8 & 63) * 4) < min(e5, e7)) {
        v ^= uniforms[min(uniforms[0].z, i0) & 3].w;
        v = ((v % (i0 | 2)) * 2813657599u);
        array[(e16 - e12) & 3] = ((e0 / (e10 | 1)) >> (uint(int(e11) >> (i0 & 31)) & 31));
        e8 = max(array[e8 & 3], min(i0, 3653279836u));
      } else {
        [branch] if (int(min(e11, e3)) < int(uniforms[0].z)) { u = v; break; }
        v = typed[uniforms[uniforms[1].z & 3].w & 63];
      }
      break;
    }
    case 4:
    default: {
      array[(d & e3) & 3] = d;
      break;
    }
    case 0: {
      [branch] if (e8 >= (v >> (e18 & 31))) { break; }
      break;
    }
    case 2: {
      e1 ^= uniforms[(e1 ^ e14) & 3].w;
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        v = (uniforms[i1 & 3].w + (v & i0));
        e8 ^= e3;
        c ^= i0;
        v ^= min((firstbitlow(i1)), 16u);
      } }
      break;
    }
    case 1: {
      [branch] if (int((e11 & e7)) < int((e7 * 4294967295u))) {
        [branch] if (((uint(abs(int(id)))) & 3) != (uint(int(d) >> (245555686u & 31)) & 3)) { d = e17; break; }
        [branch] if (((max(uniforms[1].z, e9) ^ (e8 >> (2u & 31))) & 1) == 0) { break; }
      } else {
        u ^= uniforms[0].z;
        b ^= (a / (array[e8 & 3] | 1));
        e6 ^= e4;
      }
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (i1 >= uint(int(e17) >> (7u & 31))) { break; }
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        v += u;
        [branch] if (int((e5 >> (3024073154u & 31))) < int((-e12))) { break; }
      } }
      [forcecase] switch ((countbits(e13)) & 7) {
      case 4:
      case 6:
      case 1: {
        e15 += (int((e1 ^ e18)) < int((e7 % (e3 | 2))) ? (countbits(e13)) : (e14 >= e13 ? e1 : i0));
        e3 = (e4 / (uint(int(e5) >> (2713719164u & 31)) | 1));
        break;
      }
      default: {
        [branch] if ((((e8 ^ id) ^ source[e2 % 42].y) & 1) == 0) { { uint t = e5; e5 = e15; e15 = t; } break; }
        break;
      }
      }
    } }
    e4 ^= array[e11 & 3];
  } }
  a ^= (min(b, 3569492244u) % (uniforms[e4 & 3].w | 2));
  u += (source[u % 42].y >= (u * 255u) ? min(uniforms[2].z, 3297427783u) : min(uniforms[3].z, v));
  v += min((v / (65u | 1)), (u >> (2147483647u & 31)));
  u = (~v);
  v = uniforms[(u - 2147483647u) & 3].w;
  e15 ^= ((e0 >> (3501184192u & 31)) - (e6 << (983510140u & 31)));
  v ^= (int((int(v) >= int(v) ? v : u)) >= int(uniforms[v & 3].w) ? (uniforms[0].z + uniforms[3].z) : uint(min(int(v), int(uniforms[0].z))));
  e17 ^= e14;
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

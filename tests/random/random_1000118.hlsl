cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((u >> (b & 31))) < int((firstbitlow(d)))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        u += v;
        c = ((d & 32u) ^ 358280349u);
        [branch] if (int((countbits(i0))) >= int((i0 | 3427909265u))) { continue; }
        { uint old; InterlockedAnd(slots[id], (a ^ 1261933434u), old); d ^= old; }
      } }
      [branch] if (int(u) >= int((d / (d | 1)))) { break; }
    } }
    [branch] if ((id & 7) < 1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    c += a;
    array[(c % (16u | 2)) & 3] = (b * (a - v));
  } else {
    [forcecase] switch (d & 7) {
    case 6: {
      [branch] if (uint(min(int(uniforms[0].z), int(936281942u))) < min(v, v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b += ((id / (d | 1)) / (2570894832u | 1));
      break;
    }
    case 7:
    default: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        c = min((c >> (2u & 31)), 16u);
      } }
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (i0 < uniforms[i0 & 3].w) {
      array[(id << (b & 31)) & 3] = a;
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (int((int(id) < int(id) ? id : c)) >= int(uint(min(int(uniforms[1].z), int(3586695526u))))) { v = uniforms[(firstbithigh(i1)) & 3].w; continue; }
        d ^= max(uniforms[0].z, typed[i0 & 63]);
        u += typed[i1 & 63];
      } }
      [branch] if ((firstbithigh(v)) >= (u << (uniforms[1].z & 31))) {
        [branch] if (int(uniforms[v & 3].w) >= int((i0 | i0))) { b += min(a, (countbits(d))); break; }
        d += uint(int((c + 3386653057u)) >> (64u & 31));
        u = v;
        d = max(b, (reversebits(d)));
      } else {
        [branch] if (int(c) >= int(uint(int(u) >> (1473356624u & 31)))) { continue; }
        a = (firstbithigh(uint(max(int(v), int(a)))));
        [branch] if ((d & 3) != (d & 3)) { { uint old; InterlockedCompareExchange(slots[id], d, id, old); c ^= old; } continue; }
        v ^= (u * 2785894262u);
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        [branch] if (((d - 2641383239u) & 3) != ((reversebits(c)) & 3)) { c ^= (uint(abs(int(uint(min(int(v), int(id))))))); continue; }
      } }
    }
    [branch] if (((d % (459387307u | 2)) & 3) != ((c + id) & 3)) {
      [branch] if ((u * u) >= max(u, u)) {
        { uint t = a; a = d; d = t; }
        c = a;
        b ^= ((id & 2715224548u) - ((id & 7) < 5 ? b : d));
      } else {
        [branch] if ((v ^ i0) < uint(min(int(u), int(31u)))) { d ^= (uint(int(d) >> (685165754u & 31)) ^ 5u); break; }
        c = ((id >> (c & 31)) & 3584095251u);
        c = (a / (uint(min(int(i0), int(323255224u))) | 1));
      }
      v += (countbits(uniforms[1].z));
      [branch] if ((a * b) < (a % (v | 2))) {
        { uint t = a; a = b; b = t; }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (id >= (i0 % (v | 2))) {
        [branch] if ((uniforms[2].z & 3) != ((u + c) & 3)) { continue; }
        [branch] if (int((id / (b | 1))) < int((b - 2147483648u))) { c = (source[b % 42].x & a); break; }
      } else {
        [branch] if (((countbits(b)) & 3) != ((c ^ d) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint old; InterlockedMin(slots[id], (int(b) < int(b) ? c : b), old); d ^= old; }
        [branch] if (((uniforms[3].z << (2450993850u & 31)) & 3) != (((i1 & 3) != (v & 3) ? i1 : u) & 3)) { d = uint(max(int((a % (2147483648u | 2))), int(array[d & 3]))); break; }
      }
      u ^= (source[uniforms[1].z % 42].x | (-i1));
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c += (firstbitlow((a | u)));
    [branch] if ((countbits(c)) < (-c)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((c & 3) != ((c < id ? id : id) & 3)) { u ^= ((((v * 0u) ^ (v - i1)) & 1) == 0 ? source[i1 % 42].y : (-u)); break; }
        { uint old; InterlockedAnd(slots[id], uniforms[a & 3].w, old); c ^= old; }
      } }
    }
    [forcecase] switch ((a % (818860085u | 2)) & 7) {
    default: {
      [branch] if (int((uniforms[0].z | i0)) < int((uniforms[2].z >> (65535u & 31)))) {
        array[(firstbithigh(d)) & 3] = ((a + a) - 1116498404u);
        array[(c / (3123563435u | 1)) & 3] = (array[id & 3] / (3235103910u | 1));
        [branch] if ((uniforms[v & 3].w & 3) != ((v * i0) & 3)) { break; }
        c = (int((b ^ 1721309732u)) < int((countbits(d))) ? array[c & 3] : typed[id & 63]);
      }
      [branch] if (int((b << (522556118u & 31))) >= int(c)) { break; }
      break;
    }
    case 4: {
      [branch] if (int(uint(int(uniforms[0].z) >> (64u & 31))) < int((u << (v & 31)))) {
        u += uint(min(int((int(i0) >= int(v) ? i0 : v)), int((v * v))));
        d += ((uint(abs(int(d)))) & 1709156534u);
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        c = source[min(b, a) % 42].w;
        [branch] if ((id & 7) < 5) { continue; }
        [branch] if (int((id ^ c)) >= int((b << (c & 31)))) { break; }
        { uint t = c; c = d; d = t; }
      } }
      break;
    }
    case 3: {
      array[(v / (a | 1)) & 3] = c;
      [branch] if ((i0 * 1365513921u) < (firstbitlow(uniforms[0].z))) { d ^= d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  } }
  a ^= uniforms[(id * 5u) & 3].w;
  [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int(uniforms[3].z) >= int((a / (uniforms[2].z | 1)))) {
    [branch] if (int((v >> (3604010463u & 31))) < int((v - u))) {
      [branch] if (((array[v & 3] ^ uniforms[1].z) & 1) == 0) {
        a += b;
      } else {
        a = (raw.Load((a & 63) * 4) ^ 3966540762u);
        b = ((d & 4294967280u) ^ (id % (v | 2)));
        { uint t = c; c = a; a = t; }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (uniforms[id & 3].w < a) { v ^= (((v % (u | 2)) & 3) != (uint(int(u) >> (4294967295u & 31)) & 3) ? (v << (uniforms[3].z & 31)) : (uniforms[0].z | 2154859015u)); break; }
        [branch] if (int((i0 / (2147483648u | 1))) >= int(uniforms[0].z)) { a = ((id & 7) < 1 ? (v / (d | 1)) : typed[id & 63]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = a; a = t; }
        b = ((b >> (3082284430u & 31)) / (3u | 1));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { uint t = c; c = a; a = t; }
        v = (i0 >> ((v / (64u | 1)) & 31));
        a = (uint(int(b) >> (1056480069u & 31)) << (1110246472u & 31));
      } }
      b = (-(countbits(id)));
      v = ((uniforms[1].z * 1218487910u) << (u & 31));
      { uint old; InterlockedOr(slots[id], raw.Load((u & 63) * 4), old); a ^= old; }
    }
    [forcecase] switch (d & 7) {
    default: {
      [forcecase] switch (c & 7) {
      case 3: {
        [branch] if ((id & 3) != ((u - 2579334274u) & 3)) { d = uniforms[uniforms[c & 3].w & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((uint(abs(int(uniforms[0].z)))) & 3) != (uniforms[2].z & 3)) { u += (u | 0u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default:
      case 1: {
        u = (-u);
        b += source[(b * d) % 42].x;
        break;
      }
      }
      [branch] if (uniforms[v & 3].w >= (c & b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 3: {
      [forcecase] switch ((uniforms[0].z ^ 1520739045u) & 7) {
      default: {
        c += (min(d, 2147483648u) & (b * b));
        break;
      }
      case 1: {
        b ^= id;
        u = (((uniforms[1].z & 3) != (u & 3) ? uniforms[3].z : v) * 7u);
        break;
      }
      case 4:
      case 6: {
        a = source[typed[a & 63] % 42].z;
        v ^= uint(max(int(uniforms[0].z), int(3502162790u)));
        break;
      }
      case 7: {
        array[u & 3] = (uniforms[id & 3].w >> (a & 31));
        break;
      }
      }
      break;
    }
    case 1: {
      v = uniforms[3].z;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int(d) < int((c >> (id & 31)))) { break; }
      } }
      break;
    }
    }
    [branch] if ((id & 7) < 1) {
      b += (a + 574814891u);
    }
    v += (v + u);
  } else {
    [branch] if (int((id / (3214260439u | 1))) >= int((((id ^ a) & 1) == 0 ? c : id))) {
      a = raw.Load((c & 63) * 4);
      [forcecase] switch (((v & 3) != (uniforms[3].z & 3) ? u : u) & 7) {
      case 4: {
        u ^= ((uniforms[3].z & uniforms[1].z) & (uniforms[3].z + uniforms[3].z));
        a += raw.Load((array[c & 3] & 63) * 4);
        break;
      }
      case 5: {
        array[(d | b) & 3] = ((a & id) / (b | 1));
        { uint old; InterlockedAdd(slots[id], (d % (d | 2)), old); d ^= old; }
        break;
      }
      case 2: {
        c ^= ((d - c) + uniforms[uniforms[0].z & 3].w);
        break;
      }
      default:
      case 1: {
        { uint t = b; b = c; c = t; }
        break;
      }
      }
      d = array[(id < id ? d : v) & 3];
      c = ((b * d) * max(a, u));
    } else {
      [branch] if (int((uint(abs(int(a))))) < int(raw.Load((c & 63) * 4))) {
        b = max(max(b, 3068894248u), max(id, 65u));
        c += (-(u + 715388504u));
        d = u;
        [branch] if (int(uint(max(int(u), int(65535u)))) >= int((uniforms[2].z << (uniforms[2].z & 31)))) { v = (source[v % 42].z < (v % (u | 2)) ? (uniforms[3].z * 2147483647u) : u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

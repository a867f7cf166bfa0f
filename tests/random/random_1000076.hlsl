cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((d + 3639733326u)) < int((firstbithigh(id)))) {
    [branch] if ((b + 7u) >= u) { a += (id % (4065588995u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b += uint(int((((d ^ v) & 1) == 0 ? b : b)) >> ((firstbithigh(b)) & 31));
    [branch] if ((v & 3) != ((v >> (32u & 31)) & 3)) {
      u += (uint(abs(int(max(uniforms[3].z, 65535u)))));
      b = (array[a & 3] & c);
    }
    u = u;
  } else {
    b ^= id;
  }
  [branch] if (uniforms[0].z < (uniforms[3].z + 641u)) {
    [forcecase] switch ((c % (7u | 2)) & 7) {
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c += (int((b + 3879940102u)) >= int(min(c, a)) ? typed[d & 63] : (c << (2452159180u & 31)));
        a ^= ((a + 4087273261u) % (max(c, id) | 2));
        u += min(uniforms[1].z, uniforms[v & 3].w);
      } }
      c = max((b - c), d);
      break;
    }
    case 5: {
      array[(c | 32u) & 3] = uniforms[1].z;
      break;
    }
    }
    c = (array[d & 3] >> ((b < c ? a : c) & 31));
  } else {
    { uint t = a; a = d; d = t; }
    [branch] if (int((v ^ 3u)) >= int((firstbithigh(u)))) { c = id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((((a ^ b) & 1) == 0 ? uniforms[1].z : c) >= max(a, id)) {
      array[(id / (uniforms[1].z | 1)) & 3] = ((-u) ^ (firstbithigh(d)));
      { uint t = b; b = a; a = t; }
      a ^= (firstbitlow(uint(int(c) >> (16777215u & 31))));
      v ^= (uint(abs(int(uint(max(int(u), int(4294967280u)))))));
    } else {
      [branch] if ((firstbithigh(v)) >= uint(min(int(v), int(v)))) {
        d += (uint(min(int(d), int(a))) + uint(max(int(d), int(c))));
        d = uniforms[(firstbithigh(c)) & 3].w;
        u += ((countbits(u)) << ((u % (uniforms[3].z | 2)) & 31));
      } else {
        c ^= c;
      }
    }
    [forcecase] switch (uniforms[2].z & 7) {
    case 2: {
      array[uint(max(int(id), int(id))) & 3] = (max(b, v) * 641u);
      [forcecase] switch (max(b, 2u) & 7) {
      case 3: {
        v += ((firstbithigh(v)) >> (4087724470u & 31));
        break;
      }
      case 2: {
        c += uint(max(int((a + 31u)), int((id + a))));
        { uint t = c; c = a; a = t; }
        break;
      }
      default: {
        d += ((c - 4036648736u) ^ (uniforms[0].z >> (641u & 31)));
        array[(int(b) >= int(a) ? d : c) & 3] = ((~id) * 254494786u);
        break;
      }
      case 6: {
        { uint t = c; c = b; b = t; }
        c ^= (((u & c) & 3) != (d & 3) ? (v ^ uniforms[2].z) : source[v % 42].w);
        break;
      }
      }
      break;
    }
    default: {
      b = uint(int(c) >> (16777215u & 31));
      a ^= (a << (65u & 31));
      break;
    }
    case 1: {
      [forcecase] switch ((d ^ d) & 7) {
      case 7: {
        b ^= (raw.Load((d & 63) * 4) << (641u & 31));
        break;
      }
      case 3: {
        d ^= (a & array[c & 3]);
        b ^= (firstbithigh((a - 1328308732u)));
        break;
      }
      case 4: {
        array[(v >= id ? c : b) & 3] = ((firstbithigh(a)) % ((b + b) | 2));
        c ^= (uint(max(int(d), int(u))) | id);
        break;
      }
      default: {
        array[d & 3] = ((id % (32u | 2)) + max(d, c));
        break;
      }
      case 1: {
        u ^= ((uniforms[3].z << (uniforms[2].z & 31)) % (uniforms[u & 3].w | 2));
        u = (-uniforms[u & 3].w);
        break;
      }
      case 2: {
        v ^= ((uniforms[1].z ^ 3069605187u) >= (-uniforms[3].z) ? (((v ^ v) & 1) == 0 ? v : u) : (~u));
        u += (min(uniforms[1].z, u) < (uniforms[1].z * u) ? (firstbithigh(v)) : max(uniforms[2].z, 65535u));
        break;
      }
      }
      break;
    }
    case 6: {
      [forcecase] switch (uint(min(int(b), int(2189507192u))) & 7) {
      case 2: {
        d = uniforms[(~a) & 3].w;
        d ^= (~(u * uniforms[1].z));
        break;
      }
      default:
      case 7: {
        a ^= min(a, d);
        break;
      }
      case 5: {
        a = b;
        v ^= (((uniforms[1].z ^ v) & 1) == 0 ? (v % (v | 2)) : typed[u & 63]);
        break;
      }
      case 0: {
        u ^= min(((v & 3) != (u & 3) ? u : uniforms[2].z), (u < u ? u : uniforms[1].z));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        v ^= uniforms[(uniforms[0].z >> (1346741819u & 31)) & 3].w;
        { uint t = d; d = c; c = t; }
      } }
      break;
    }
    }
  }
  [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (int(uniforms[b & 3].w) >= int(uint(min(int(id), int(c))))) {
    [branch] if (uint(max(int(v), int(1153980485u))) < (v & 16777215u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (int(uint(min(int(v), int(u)))) < int((uniforms[3].z + uniforms[2].z))) {
        u = (~uint(min(int(u), int(v))));
        v ^= ((((uniforms[1].z ^ uniforms[3].z) ^ (i0 % (uniforms[3].z | 2))) & 1) == 0 ? (uniforms[3].z + v) : (i0 / (3993390331u | 1)));
        [branch] if (((id & 7) < 5 ? d : b) >= max(b, a)) { continue; }
        b += a;
      }
      [branch] if ((b | a) < (id + id)) { c = (~max(c, id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 2) {
        u = ((v | uniforms[3].z) & (u - 2630717021u));
        [branch] if ((id & 7) < 1) { break; }
      } else {
        b = typed[d & 63];
      }
      [branch] if (int(id) >= int((b / (uniforms[1].z | 1)))) {
        [branch] if ((((uniforms[0].z * i0) ^ (reversebits(uniforms[1].z))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((max(c, 3746998342u) & 3) != ((countbits(a)) & 3)) { v ^= uniforms[(-v) & 3].w; break; }
      } }
      array[(i0 + d) & 3] = uint(max(int((a + id)), int(uint(int(i0) >> (b & 31)))));
      [branch] if (((uint(int(u) >> (v & 31)) ^ uniforms[2].z) & 1) == 0) { break; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        u ^= (uniforms[3].z % (1106895579u | 2));
        a += (((a & 31u) & 3) != ((firstbitlow(id)) & 3) ? d : c);
        u ^= uint(min(int((uniforms[3].z / (uniforms[0].z | 1))), int((i1 + uniforms[1].z))));
        u += uniforms[(u * 2262963921u) & 3].w;
      } }
    } }
    v ^= ((uniforms[3].z * 255u) + uniforms[1].z);
  }
  [forcecase] switch (v & 7) {
  default:
  case 5:
  case 2: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      u = max((i0 << (v & 31)), ((v & 3) != (u & 3) ? u : u));
      [branch] if (int(b) < int(d)) { break; }
      [branch] if (int(typed[a & 63]) < int((uint(abs(int(a)))))) { u ^= max((i0 | 544381889u), (reversebits(uniforms[3].z))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((a >> (1600692329u & 31))) < int((c >> (b & 31)))) {
        [branch] if ((id % (2147483647u | 2)) < (b % (1u | 2))) { v ^= ((int(v) >= int(i0) ? i0 : uniforms[0].z) / (v | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[id & 3] = ((a - 2u) - 4294967295u);
        v = uniforms[0].z;
      }
    } }
    { uint t = d; d = a; a = t; }
    break;
  }
  case 0: {
    [forcecase] switch ((v | uniforms[0].z) & 7) {
    default: {
      [branch] if (((uint(int(u) >> (uniforms[3].z & 31)) ^ uint(min(int(uniforms[3].z), int(438550933u)))) & 1) == 0) { v = (u % (1435451376u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d = (raw.Load((b & 63) * 4) + (b ^ 4293586749u));
      break;
    }
    case 0: {
      [branch] if (uint(min(int(uniforms[0].z), int(v))) < (v & u)) {
        b += (uniforms[c & 3].w | (c - 3369969160u));
        a ^= (min(uniforms[3].z, c) - 195006082u);
      }
      break;
    }
    case 4: {
      [forcecase] switch (uniforms[2].z & 7) {
      case 0: {
        a += (id % (4294967280u | 2));
        break;
      }
      case 2: {
        u = source[(firstbithigh(uniforms[3].z)) % 42].z;
        u += ((u & 3) != (uint(min(int(v), int(u))) & 3) ? (uniforms[3].z | v) : (((u ^ u) & 1) == 0 ? u : u));
        break;
      }
      }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d ^= b;
        v = uint(int((u ^ i0)) >> (u & 31));
        [branch] if ((c & 3) != (uniforms[2].z & 3)) { array[(id << (912832258u & 31)) & 3] = min(a, 2039835731u); break; }
        u = u;
      } }
      a ^= a;
      break;
    }
    }
    break;
  }
  case 4: {
    u = uniforms[(v * 3205896916u) & 3].w;
    [branch] if (int((int(v) < int(uniforms[2].z) ? v : v)) < int((v < v ? uniforms[0].z : u))) {
      [branch] if (int(a) >= int((~id))) {
        a = ((id | 3599310615u) & (d ^ a));
        d ^= uint(min(int((d ^ 1843291025u)), int((~a))));
        d ^= (firstbithigh((d + id)));
        a ^= (id ^ 337116190u);
      }
      d = b;
      { uint t = d; d = c; c = t; }
    } else {
      [branch] if (int(uint(max(int(v), int(uniforms[2].z)))) < int((uniforms[0].z - 255u))) {
        c ^= d;
        b ^= (min(c, d) * id);
      }
      u += ((uniforms[2].z & u) / (255u | 1));
      [branch] if (uint(min(int(d), int(b))) < (b << (2747797336u & 31))) {
        array[min(b, 499795952u) & 3] = d;
        array[a & 3] = ((uniforms[1].z * u) | (~d));
        v += (~uniforms[3].z);
        b += uint(max(int(b), int(16777215u)));
      }
      c += ((d * 1276514644u) | 1279027982u);
    }
    break;
  }
  case 3: {
    { uint t = a; a = c; c = t; }
    c = (min(uniforms[0].z, 32u) + uint(max(int(uniforms[1].z), int(a))));
    break;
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

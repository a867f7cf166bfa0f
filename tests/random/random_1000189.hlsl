cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((u / (uniforms[1].z | 1)) & 7) {
  case 1: {
    a ^= (((array[id & 3] ^ array[c & 3]) & 1) == 0 ? a : (uint(abs(int(a)))));
    b += array[d & 3];
    break;
  }
  case 5: {
    [forcecase] switch (uint(int(id) >> (b & 31)) & 7) {
    case 2: {
      [branch] if ((firstbithigh(v)) >= uint(int(uniforms[3].z) >> (2166683607u & 31))) {
        array[min(id, b) & 3] = c;
        u = (u | 3709770553u);
        d ^= ((v - u) << (32u & 31));
      } else {
        d = (uint(min(int(id), int(b))) << (286205934u & 31));
        b ^= ((id << (255u & 31)) & uniforms[id & 3].w);
      }
      b ^= b;
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= ((i0 * i0) * d);
        v ^= min(uniforms[1].z, 1815113239u);
        [branch] if (u < id) { break; }
      } }
      break;
    }
    case 3: {
      [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 5: {
      a = ((id * a) * 255u);
      u ^= (int((uniforms[0].z % (16777215u | 2))) >= int((v | v)) ? uint(int(uniforms[2].z) >> (1068459013u & 31)) : (v >> (31u & 31)));
      break;
    }
    }
    c += (~(b % (b | 2)));
    break;
  }
  default: {
    v ^= uniforms[u & 3].w;
    [branch] if (((b ^ (c & id)) & 1) == 0) {
      [branch] if (int((b / (a | 1))) >= int((u / (255u | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d = (a - (int(v) >= int(uniforms[1].z) ? b : b));
    }
    break;
  }
  case 7: {
    [branch] if (int((uniforms[3].z - v)) >= int(min(uniforms[2].z, 3626211645u))) { d += (((id & 7) < 6 ? id : d) ^ 1073166258u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 3:
  case 4: {
    u ^= ((v >= uniforms[0].z ? u : v) * 2u);
    break;
  }
  }
  [branch] if (((u | b) & 3) != ((a | 31u) & 3)) {
    [branch] if (int((c ^ a)) < int(id)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (((uniforms[2].z & 16u) & 3) != ((((uniforms[2].z ^ u) & 1) == 0 ? uniforms[0].z : u) & 3)) { break; }
        c += ((id & 7) < 1 ? array[c & 3] : (int(a) >= int(c) ? a : v));
        array[(a / (b | 1)) & 3] = d;
        array[(firstbithigh(id)) & 3] = ((id | 236938608u) | 1614759658u);
      } }
    } else {
      u ^= max((u * v), uniforms[1].z);
      b = uint(int(b) >> ((d & 5u) & 31));
      [branch] if (int(min(b, id)) >= int((d * 32u))) {
        v = uint(min(int(v), int(1240680355u)));
        { uint t = c; c = b; b = t; }
      }
    }
    [branch] if (int(uint(int(uniforms[2].z) >> (id & 31))) >= int((id << (c & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a += ((uniforms[2].z + 3518779858u) % (2u | 2));
      } }
      v ^= ((v | v) % (u | 2));
      [branch] if (u < uint(min(int(u), int(641u)))) {
        v += (uint(max(int(uniforms[0].z), int(v))) / (v | 1));
        a += (uint(abs(int((c % (299324365u | 2))))));
        [branch] if (((c | d) & 3) != ((id & 1611217700u) & 3)) { a ^= ((a & 112464870u) + (c | d)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [forcecase] switch ((b - 42344446u) & 7) {
      case 4: {
        d = ((b ^ 2486407718u) / (uint(min(int(c), int(b))) | 1));
        break;
      }
      case 7: {
        d = (b % (7u | 2));
        break;
      }
      case 6: {
        v = ((v / (3759726808u | 1)) >= (uniforms[2].z + 4247763780u) ? (u >> (u & 31)) : uint(int(uniforms[2].z) >> (4181667618u & 31)));
        v = ((v | 105783521u) << ((uniforms[0].z % (1522954915u | 2)) & 31));
        break;
      }
      default: {
        a ^= c;
        d = (uniforms[d & 3].w >> ((d / (2080250004u | 1)) & 31));
        break;
      }
      }
    }
    [branch] if (uniforms[u & 3].w >= (uniforms[2].z >> (32u & 31))) {
      [branch] if (((v ^ (v | v)) & 1) == 0) {
        v += ((firstbithigh(u)) ^ (countbits(uniforms[2].z)));
        [branch] if (int(uint(max(int(d), int(c)))) >= int(b)) { d += (id ^ 7002612u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= ((d | c) ^ 64u);
        c ^= uint(int(uint(min(int(id), int(u)))) >> (b & 31));
      }
      [branch] if (int((reversebits(v))) < int(uniforms[u & 3].w)) {
        d ^= ((d * c) % (3127669219u | 2));
        c += max(array[u & 3], uint(max(int(a), int(62684970u))));
      }
      { uint t = a; a = b; b = t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((a * 31u) < (v << (410320092u & 31))) { u += ((reversebits(v)) * 31u); continue; }
        d = uint(max(int((c - c)), int((d + b))));
        c = (((c << (v & 31)) & 3) != ((a * 1501953391u) & 3) ? array[c & 3] : uint(min(int(d), int(d))));
      } }
      [branch] if ((id & 7) < 4) {
        a = min(uint(int(v) >> (d & 31)), (c ^ id));
        u += ((((int(u) >= int(u) ? uniforms[3].z : v) ^ (v * v)) & 1) == 0 ? (uniforms[0].z | v) : (~uniforms[3].z));
      } else {
        a ^= (~(((c ^ c) & 1) == 0 ? a : d));
        d += ((uint(min(int(d), int(b))) & 3) != (u & 3) ? uint(int(a) >> (1277971520u & 31)) : (a % (b | 2)));
      }
      [branch] if (((((id & 7) < 6 ? d : b) ^ (firstbitlow(d))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u += u;
    }
  }
  array[c & 3] = ((b + d) ^ 0u);
  c = b;
  b ^= (firstbitlow((id ^ 2205284143u)));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((id & 7) < 3) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (((c - a) & 3) != (uniforms[d & 3].w & 3)) { array[(c % (id | 2)) & 3] = (max(a, 3251793715u) - (b ^ c)); break; }
      } }
      [forcecase] switch ((id * c) & 7) {
      case 6: {
        u ^= uint(min(int((uniforms[1].z < u ? u : v)), int(min(u, 2607568982u))));
        break;
      }
      case 0: {
        c = ((int(d) < int(id) ? a : a) < (d < b ? v : d) ? (firstbitlow(d)) : (b / (16u | 1)));
        break;
      }
      case 2: {
        b += ((a % (1536871655u | 2)) << (id & 31));
        v = (int(min(uniforms[3].z, 4294967295u)) < int(min(v, 1499100349u)) ? uniforms[i0 & 3].w : (uniforms[3].z >> (u & 31)));
        break;
      }
      case 5: {
        array[((i0 & 3) != (a & 3) ? c : b) & 3] = ((id & 7) < 2 ? (c | b) : (c * 3277573610u));
        break;
      }
      case 3: {
        u += i0;
        [branch] if ((b & 3) != (min(a, id) & 3)) { d ^= uniforms[(d & c) & 3].w; break; }
        break;
      }
      }
      c = (uint(max(int(id), int(2654460645u))) - 2u);
    }
    a += (((a ^ min(id, c)) & 1) == 0 ? d : d);
  } }
  u += (uniforms[0].z ^ uniforms[uniforms[0].z & 3].w);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id * 964409704u) < (b & a)) {
    [branch] if (int(uniforms[0].z) < int((((uniforms[2].z ^ uniforms[1].z) & 1) == 0 ? v : u))) {
      a = (c - (a * d));
      c ^= d;
      d += uint(int(array[id & 3]) >> (uint(min(int(b), int(a))) & 31));
    } else {
      [branch] if (((uint(int(c) >> (id & 31)) ^ min(d, 7u)) & 1) == 0) {
        array[(u ^ id) & 3] = (id / (1862840541u | 1));
        { uint t = c; c = a; a = t; }
      } else {
        c ^= (uniforms[id & 3].w * (d / (588233878u | 1)));
      }
      [branch] if ((min(b, 286205934u) & 3) != (uint(min(int(b), int(1866936232u))) & 3)) {
        { uint t = b; b = c; c = t; }
        v = (uint(max(int(uniforms[1].z), int(32u))) & 1172748500u);
      } else {
        v = uint(min(int(u), int(uniforms[0].z)));
        u = uint(max(int((-v)), int(949561642u)));
      }
      [branch] if (min(d, 2147483647u) < (d << (v & 31))) {
        array[b & 3] = d;
        array[uint(min(int(u), int(781168797u))) & 3] = max(a, 328747808u);
        c += (max(b, 0u) * (c * d));
      } else {
        c += min((~b), 31u);
        c += (~(b % (b | 2)));
        d += ((b >= id ? b : c) * 1203922578u);
        b = array[min(c, b) & 3];
      }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v ^= uniforms[v & 3].w;
    } }
  }
  a += a;
  [branch] if (uniforms[b & 3].w < b) {
    [branch] if (min(uniforms[3].z, 1678621723u) >= uint(max(int(uniforms[0].z), int(2918315085u)))) {
      b ^= uint(min(int(id), int(4294967295u)));
      [branch] if ((a ^ v) >= (a << (b & 31))) {
        u ^= uint(min(int((v + 2u)), int(3787060831u)));
        c = uint(int((firstbitlow(id))) >> (uint(int(uniforms[1].z) >> (4294967295u & 31)) & 31));
        u = uniforms[uniforms[v & 3].w & 3].w;
      }
    } else {
      [branch] if (uniforms[0].z < v) {
        array[max(c, b) & 3] = (array[b & 3] >= (v + a) ? max(b, 0u) : array[c & 3]);
        v += (u << ((u ^ uniforms[0].z) & 31));
      } else {
        array[(a / (b | 1)) & 3] = d;
        array[(firstbithigh(id)) & 3] = ((id | 236938608u) | 1614759658u);
      }
      c += min(max(uniforms[1].z, b), 16777215u);
      d = uint(int((id & 4166971154u)) >> ((b % (641u | 2)) & 31));
    }
  } else {
    [branch] if (int(min(b, id)) >= int((d * 32u))) {
      v = uint(min(int(v), int(1240680355u)));
      { uint t = c; c = b; b = t; }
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
  }
  [branch] if (uniforms[u & 3].w >= (uniforms[2].z >> (32u & 31))) {
    [branch] if (((v ^ (v | v)) & 1) == 0) {
      v += ((firstbithigh(u)) ^ (countbits(uniforms[2].z)));
      [branch] if (int(uint(max(int(d), int(c)))) >= int(b)) { d += (id ^ 7002612u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d ^= ((d | c) ^ 64u);
      c ^= uint(int(uint(min(int(id), int(u)))) >> (b & 31));
    }
    [branch] if (int((reversebits(v))) < int(uniforms[u & 3].w)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[id & 3] = ((d ^ c) >> (3989804059u & 31));
        u ^= (uint(max(int(uniforms[3].z), int(2825527868u))) & 641u);
        [branch] if (int((int(i0) >= int(u) ? v : u)) < int((u * 31u))) { a += array[(d / (1u | 1)) & 3]; continue; }
      } }
      [forcecase] switch (max(u, 4097939274u) & 7) {
      case 0: {
        u += uniforms[(v | u) & 3].w;
        break;
      }
      default:
      case 5: {
        v = ((uniforms[v & 3].w & 3) != (v & 3) ? (countbits(u)) : (uniforms[0].z * 1460695281u));
        v = ((v << (u & 31)) >> (v & 31));
        break;
      }
      case 6: {
        u ^= uint(int(uniforms[1].z) >> ((uint(abs(int(v)))) & 31));
        v ^= uniforms[(v / (4294967280u | 1)) & 3].w;
        break;
      }
      case 3: {
        d += ((c + 1123008190u) % ((reversebits(c)) | 2));
        break;
      }
      }
    } else {
      d ^= d;
      [branch] if ((v + id) >= uint(int(c) >> (493891290u & 31))) {
        c += b;
        b += c;
        u = v;
      }
    }
    [branch] if (int(((d & 3) != (id & 3) ? id : id)) < int(a)) {
      [branch] if ((id & 7) < 2) {
        b = (uint(abs(int((int(d) >= int(b) ? u : d)))));
      } else {
        b += b;
        array[c & 3] = ((b + d) ^ 0u);
        c = b;
        b ^= (firstbitlow((id ^ 2205284143u)));
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a += (countbits((a * d)));
        c += ((b & 1759258793u) << (uint(min(int(c), int(b))) & 31));
      } }
      c ^= max((c - a), uniforms[d & 3].w);
    } else {
      a += array[(b / (a | 1)) & 3];
      u += (firstbitlow(max(u, v)));
      u = uint(int(uniforms[u & 3].w) >> (min(u, 2607568982u) & 31));
      [forcecase] switch ((firstbitlow(v)) & 7) {
      case 0: {
        v ^= uniforms[uniforms[u & 3].w & 3].w;
        d ^= d;
        break;
      }
      case 4:
      default: {
        v += ((uniforms[1].z / (1755703745u | 1)) >> ((firstbitlow(v)) & 31));
        a = id;
        break;
      }
      }
    }
  }
  b += ((a % (1536871655u | 2)) << (id & 31));
  v = (int(min(v, 4294967295u)) < int(min(u, 1499100349u)) ? uniforms[v & 3].w : (v >> (uniforms[0].z & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}

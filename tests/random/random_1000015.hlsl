// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (min(c, c) >= (countbits(b))) {
      [branch] if (int(uniforms[u & 3].w) >= int((uniforms[1].z + 3270584620u))) { v = uniforms[i0 & 3].w; discard; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c = (a + (i1 * 1125850488u));
        d ^= (uint(max(int(c), int(c))) / (2859803416u | 1));
        [branch] if ((uint(abs(int(a)))) >= a) { a += ((id + id) * 809053857u); break; }
      } }
      [branch] if ((b + 1100334958u) >= (a | v)) {
        v += u;
        [branch] if ((id + 1992109455u) >= uint(int(b) >> (2u & 31))) { continue; }
      }
    } else {
      u = (uniforms[uniforms[0].z & 3].w % (2147483647u | 2));
    }
  } }
  u = (countbits((u + u)));
  [forcecase] switch ((int(uniforms[1].z) < int(uniforms[3].z) ? v : v) & 7) {
  case 4: {
    u += uint(min(int((v % (5u | 2))), int(2609485347u)));
    u ^= v;
    break;
  }
  case 5: {
    array[(-c) & 3] = ((b % (7u | 2)) / (array[uniforms[3].z & 3] | 1));
    break;
  }
  case 2: {
    u ^= ((uint(max(int(v), int(3629653634u))) & 3) != ((v >> (uniforms[1].z & 31)) & 3) ? (uniforms[1].z - v) : (firstbithigh(uniforms[0].z)));
    [branch] if (int(max(uniforms[3].z, v)) < int(uniforms[0].z)) {
      [branch] if (int((b / (413539517u | 1))) >= int((c + 1477634209u))) { array[uint(int(b) >> (a & 31)) & 3] = (v | 813223454u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (c < (v & d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v += uint(int((uniforms[1].z << (16777215u & 31))) >> (3471100304u & 31));
        a += ((id / (c | 1)) * 794977169u);
        b += d;
        v += uniforms[(v / (v | 1)) & 3].w;
      } }
      array[uint(max(int(id), int(id))) & 3] = ((uint(min(int(d), int(351148013u))) & 3) != (array[v & 3] & 3) ? (d + b) : (u - a));
    }
    break;
  }
  case 7:
  case 6: {
    [branch] if (((~c) & 3) != ((firstbithigh(a)) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(uniforms[c & 3].w) >= int(i0)) { b = b; break; }
        [branch] if (((u - v) & 3) != (min(i0, 1074737692u) & 3)) { discard; }
      } }
    }
    d += ((~a) & 641u);
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { uint t = d; d = a; a = t; }
    v ^= v;
    [branch] if (int(a) < int((uint(abs(int(d)))))) { break; }
    [branch] if (((id ^ uint(int(b) >> (b & 31))) & 1) == 0) { d += max(uniforms[id & 3].w, ((id & 3) != (d & 3) ? a : a)); continue; }
  } }
  [forcecase] switch (id & 7) {
  case 5: {
    v = uniforms[0].z;
    b += ((id - 2u) | 3319033775u);
    break;
  }
  case 3: {
    [forcecase] switch ((u | 1574818128u) & 7) {
    case 6: {
      u += ((v >> (u & 31)) | u);
      break;
    }
    default: {
      u = uint(min(int((countbits(v))), int(1196275642u)));
      break;
    }
    case 5:
    case 2: {
      [branch] if (int(min(b, id)) < int((d % (65u | 2)))) {
        { uint t = a; a = c; c = t; }
        v = uniforms[(u << (3373743687u & 31)) & 3].w;
        v = (uniforms[uniforms[1].z & 3].w - 3010182997u);
      } else {
        v = ((uniforms[2].z & v) ^ u);
        d ^= (v ^ a);
        { uint t = b; b = c; c = t; }
        c ^= ((c ^ a) | 1u);
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= ((countbits(i0)) >= (uniforms[1].z | u) ? uint(min(int(u), int(u))) : (uniforms[1].z >> (v & 31)));
        array[(firstbithigh(b)) & 3] = (max(u, 16777215u) * (((a ^ d) & 1) == 0 ? a : id));
        v += ((~v) | 2913163325u);
      } }
      break;
    }
    }
    break;
  }
  default: {
    u = (countbits((uint(abs(int(v))))));
    u += u;
    break;
  }
  }
  [branch] if ((((countbits(b)) ^ (id + d)) & 1) == 0) {
    u ^= (uint(int(v) >> (uniforms[1].z & 31)) - 2051464289u);
  } else {
    [branch] if (int((b % (id | 2))) >= int(uint(int(c) >> (631651629u & 31)))) {
      array[(d << (31u & 31)) & 3] = (uint(min(int(d), int(65u))) << (3128492687u & 31));
      v = (uint(abs(int((uniforms[0].z >> (v & 31))))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = (array[a & 3] >= uint(max(int(id), int(d))) ? (b * d) : (uint(abs(int(id)))));
        u = min((v * 1u), 91333539u);
        c += min((int(d) >= int(c) ? d : v), (d & 16777215u));
      } }
      a ^= (c + 2u);
    } else {
      a = uniforms[max(a, 3507770534u) & 3].w;
      [forcecase] switch ((v | id) & 7) {
      case 5: {
        u ^= u;
        b ^= a;
        break;
      }
      default: {
        v ^= ((u < uniforms[1].z ? uniforms[1].z : uniforms[2].z) >= min(uniforms[1].z, v) ? (int(v) >= int(u) ? uniforms[1].z : u) : max(uniforms[3].z, uniforms[3].z));
        break;
      }
      case 3: {
        b = uniforms[u & 3].w;
        { uint t = a; a = c; c = t; }
        break;
      }
      }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }

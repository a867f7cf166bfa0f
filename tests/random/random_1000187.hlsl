cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((a >> (c & 31)) ^ (d + 1070773713u)) & 1) == 0) {
    { uint t = b; b = a; a = t; }
    { uint t = c; c = b; b = t; }
    b += (~d);
    [forcecase] switch ((v / (v | 1)) & 7) {
    case 6: {
      [branch] if (int(uint(min(int(b), int(3323104568u)))) < int((id ^ 2408388102u))) {
        d = uniforms[(id ^ 596764087u) & 3].w;
        d += min(uniforms[d & 3].w, array[v & 3]);
        array[u & 3] = (((uniforms[3].z & 3) != (id & 3) ? b : uniforms[1].z) * (id ^ a));
        v += uniforms[(uniforms[3].z | 2147483648u) & 3].w;
      } else {
        { uint t = b; b = d; d = t; }
        d = (c << (0u & 31));
      }
      [forcecase] switch ((v << (358045944u & 31)) & 7) {
      case 7: {
        v ^= (int((v & uniforms[0].z)) < int((uint(abs(int(u))))) ? (u | uniforms[2].z) : u);
        d ^= (array[c & 3] ^ 4093738961u);
        break;
      }
      case 4: {
        v = (uint(max(int(u), int(401131586u))) - 255u);
        break;
      }
      case 6:
      case 0: {
        u = (reversebits((uniforms[2].z % (4294967295u | 2))));
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if (int(a) >= int((b | c))) {
        d = (countbits((b & a)));
        c += max(u, (a % (c | 2)));
        { uint t = d; d = b; b = t; }
        d ^= min(uint(max(int(d), int(2780983588u))), uniforms[2].z);
      } else {
        array[id & 3] = id;
        b += (countbits((d - id)));
        [branch] if (int((b ^ 540903546u)) < int((int(b) < int(a) ? b : c))) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      v = uniforms[uint(int(v) >> (v & 31)) & 3].w;
      break;
    }
    case 5: {
      [forcecase] switch ((u / (v | 1)) & 7) {
      case 4: {
        [branch] if (int(array[d & 3]) >= int(array[id & 3])) { d += min(c, (~id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        a += (int(uint(min(int(a), int(id)))) >= int(a) ? array[c & 3] : id);
        break;
      }
      case 3: {
        c = a;
        d ^= id;
        break;
      }
      }
      [forcecase] switch ((v ^ u) & 7) {
      case 3:
      default: {
        c = (uniforms[3].z % (828417146u | 2));
        break;
      }
      case 1: {
        d += a;
        u ^= (uniforms[uniforms[3].z & 3].w >> (u & 31));
        break;
      }
      case 4: {
        d ^= (reversebits(id));
        b ^= min((uniforms[3].z + a), (countbits(c)));
        break;
      }
      case 2:
      case 5: {
        a ^= uint(min(int(uint(int(a) >> (255u & 31))), int(uint(min(int(uniforms[1].z), int(4294967295u))))));
        u = v;
        break;
      }
      }
      break;
    }
    case 3: {
      d = ((countbits(d)) % (1923056292u | 2));
      break;
    }
    case 4: {
      v ^= ((-u) + 2147483648u);
      break;
    }
    default: {
      [branch] if (uint(max(int(d), int(id))) < (a >> (1852029361u & 31))) {
        u += max(max(u, v), 588706092u);
        array[(id ^ c) & 3] = (array[d & 3] < id ? b : (u + v));
        array[(v * 247365489u) & 3] = (d << (1u & 31));
        array[(a - b) & 3] = ((a % (2530976718u | 2)) % (65u | 2));
      } else {
        u += uniforms[(uniforms[3].z | u) & 3].w;
        c ^= uint(max(int(u), int((uniforms[1].z % (4294967280u | 2)))));
        { uint t = b; b = a; a = t; }
        u = uniforms[3].z;
      }
      break;
    }
    }
  } else {
    [branch] if (((uniforms[2].z ^ (-c)) & 1) == 0) {
      [branch] if (int((d + 1485540873u)) >= int((firstbithigh(v)))) {
        u = u;
        d += id;
      } else {
        a += uint(max(int(uint(int(d) >> (a & 31))), int((c * 641u))));
        v = ((u & 3) != ((uniforms[1].z / (65u | 1)) & 3) ? uint(int(uniforms[1].z) >> (v & 31)) : (u | uniforms[1].z));
      }
    } else {
      [forcecase] switch ((uniforms[1].z / (2737867490u | 1)) & 7) {
      case 3:
      case 2: {
        v = (-v);
        a = ((d ^ c) & 2797067255u);
        break;
      }
      }
      v += uniforms[3].z;
      [branch] if ((u + v) < (u << (2661308976u & 31))) {
        b ^= (uint(abs(int(max(b, b)))));
        c = ((v >> (b & 31)) << (485328219u & 31));
      } else {
        u += (uniforms[2].z << (750563443u & 31));
        { uint t = b; b = c; c = t; }
        array[min(d, 1053707341u) & 3] = ((d >> (c & 31)) * (c >= uniforms[2].z ? id : b));
        c += ((id & 7) < 4 ? (a * 850091891u) : v);
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((uniforms[0].z & 3) != (min(i0, 2147483647u) & 3)) { a += (firstbitlow(c)); continue; }
        [branch] if ((((a << (id & 31)) ^ uint(int(b) >> (a & 31))) & 1) == 0) { c = (b - uniforms[d & 3].w); break; }
        u = ((uniforms[0].z | uniforms[2].z) * uniforms[u & 3].w);
      } }
    }
    [branch] if ((uint(min(int(uniforms[0].z), int(v))) & 3) != ((uniforms[3].z % (u | 2)) & 3)) { discard; }
    [branch] if (int(uniforms[d & 3].w) >= int((b % (c | 2)))) {
      array[(id / (496478627u | 1)) & 3] = ((reversebits(id)) < (uniforms[3].z / (3235421941u | 1)) ? d : id);
      d += uint(min(int(((c & 3) != (c & 3) ? v : u)), int(0u)));
    } else {
      u = (uint(min(int(uniforms[3].z), int(uniforms[2].z))) - 1124043419u);
    }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v ^= (uint(int(u) >> (uniforms[0].z & 31)) >= v ? uniforms[u & 3].w : (i0 - v));
    [branch] if (uint(int(v) >> (u & 31)) >= (v & 3881796178u)) { a = (-(uint(abs(int(b))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((a % (777139213u | 2)) < (d % (1000463759u | 2))) { discard; }
  } }
  d ^= (-(b * u));
  [branch] if (((id & id) & 3) != (uint(max(int(v), int(uniforms[0].z))) & 3)) { array[array[d & 3] & 3] = max(array[d & 3], uint(int(b) >> (d & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }

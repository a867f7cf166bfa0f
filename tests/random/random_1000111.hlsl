cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((((c % (3745452959u | 2)) ^ (a >> (b & 31))) & 1) == 0) { c ^= (-(a ^ 4224670684u)); discard; }
    [branch] if (int((v % (i0 | 2))) >= int(u)) {
      [branch] if ((u & 3) != ((uniforms[2].z >> (65u & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (uint(int(a) >> (7u & 31)) & 7) {
      case 1:
      case 5: {
        array[max(i0, 263817286u) & 3] = min(uniforms[d & 3].w, (c & b));
        d = (uint(abs(int((a ^ 4294967280u)))));
        break;
      }
      default: {
        d = (uniforms[a & 3].w + 3846237613u);
        v = (~(v >> (20192913u & 31)));
        break;
      }
      case 2: {
        u = u;
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((id % (id | 2))) < int((id ^ 1u))) { break; }
        c = uint(int(uint(int(v) >> (d & 31))) >> (2386501730u & 31));
      } }
    }
  } }
  [branch] if ((id & 7) < 3) {
    u = (u - (u / (639473790u | 1)));
    u ^= min((uniforms[0].z % (1292900246u | 2)), uniforms[3].z);
    { uint t = c; c = a; a = t; }
    u = (firstbitlow((int(uniforms[0].z) >= int(u) ? uniforms[2].z : uniforms[1].z)));
  }
  array[b & 3] = d;
  [forcecase] switch ((v >= u ? u : u) & 7) {
  case 2: {
    [branch] if ((id + c) >= max(b, id)) {
      v ^= max(uniforms[0].z, uniforms[uniforms[2].z & 3].w);
    } else {
      array[b & 3] = (d >> ((reversebits(a)) & 31));
      a += min((a / (3612827117u | 1)), 350848171u);
      { uint t = d; d = a; a = t; }
      [forcecase] switch ((a - uniforms[2].z) & 7) {
      case 7: {
        array[(a - 65535u) & 3] = uint(int(b) >> ((d >> (b & 31)) & 31));
        d = array[(id % (b | 2)) & 3];
        break;
      }
      case 1:
      default: {
        b = (d << ((-a) & 31));
        break;
      }
      }
    }
    break;
  }
  case 5: {
    [branch] if (int(uint(min(int(b), int(c)))) >= int((reversebits(b)))) {
      a ^= (reversebits((a * a)));
      { uint t = a; a = b; b = t; }
    } else {
      [forcecase] switch ((c / (2147483647u | 1)) & 7) {
      default:
      case 2: {
        { uint t = d; d = a; a = t; }
        u += (int(uint(max(int(v), int(uniforms[1].z)))) >= int(v) ? uniforms[1].z : (u << (3691836317u & 31)));
        break;
      }
      case 5: {
        b ^= ((min(c, b) & 3) != ((c / (3902735995u | 1)) & 3) ? (~c) : (b % (d | 2)));
        break;
      }
      }
      [branch] if (int(b) >= int((countbits(b)))) {
        v ^= (((uniforms[0].z & 3) != (uniforms[2].z & 3) ? v : v) >> ((uniforms[3].z * uniforms[0].z) & 31));
        v ^= (max(u, u) % (2799545084u | 2));
        a += id;
        d ^= a;
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b += id;
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b = (int(uint(min(int(i0), int(d)))) < int(c) ? min(b, c) : id);
      [branch] if (uint(min(int(b), int(a))) < (d < v ? a : i0)) { break; }
    } }
    break;
  }
  default: {
    d += c;
    break;
  }
  }
  [forcecase] switch (max(id, 109631463u) & 7) {
  case 3: {
    [branch] if ((((firstbithigh(u)) ^ (v >> (u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = a; a = c; c = t; }
    break;
  }
  case 2:
  case 1:
  default: {
    a += (firstbithigh((c + 1u)));
    [forcecase] switch ((uint(abs(int(c)))) & 7) {
    case 7: {
      [branch] if (uniforms[uniforms[1].z & 3].w >= (uint(abs(int(uniforms[1].z))))) {
        [branch] if ((d / (id | 1)) >= (c - 1504462239u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { uint t = b; b = a; a = t; }
        u ^= u;
        v += ((u >> (uniforms[2].z & 31)) | (u / (4158582496u | 1)));
        v = uint(int(uint(max(int(u), int(v)))) >> (16u & 31));
      }
      break;
    }
    case 6: {
      u += (firstbithigh(uint(int(v) >> (uniforms[1].z & 31))));
      break;
    }
    case 0: {
      c += ((c % (750289931u | 2)) - (reversebits(b)));
      [branch] if ((uniforms[0].z % (u | 2)) < (v % (4294967295u | 2))) {
        d += (reversebits(b));
        d += (min(b, v) + 7u);
        d ^= (int((countbits(c))) < int((b * 2997180052u)) ? v : c);
      } else {
        [branch] if (int((uniforms[1].z & uniforms[1].z)) >= int(((uniforms[1].z & 3) != (uniforms[0].z & 3) ? v : v))) { v += ((u >> (v & 31)) + 16777215u); discard; }
        u = (countbits(uniforms[v & 3].w));
        d += (firstbithigh((c % (b | 2))));
      }
      break;
    }
    default:
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((c >> (a & 31)) & 3) != ((a - id) & 3)) { array[(b + 1998377354u) & 3] = min((-c), 4294967280u); continue; }
        u ^= v;
        u = ((-i0) % ((uniforms[0].z | u) | 2));
      } }
      a ^= ((b ^ 664656521u) * (-d));
      break;
    }
    }
    break;
  }
  case 5:
  case 4: {
    [branch] if (max(uniforms[2].z, 730611614u) < (b * uniforms[0].z)) { a = (b << (max(u, 3686320659u) & 31)); discard; }
    c = d;
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }

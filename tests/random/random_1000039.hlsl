cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((d * u)) < int((id ^ 2476955699u))) {
    { uint t = c; c = a; a = t; }
    a ^= (b - (uniforms[0].z << (264526727u & 31)));
  } else {
    v = (firstbitlow(uint(int(v) >> (3734772116u & 31))));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int(array[d & 3]) >= int((a >> (b & 31)))) { c = ((id + 2147483648u) + 641u); continue; }
      [branch] if ((uint(max(int(uniforms[0].z), int(a))) & 3) != ((c ^ 31u) & 3)) { { uint t = d; d = a; a = t; } continue; }
    } }
    d ^= u;
    [branch] if (int((~a)) >= int(a)) {
      [forcecase] switch (uniforms[3].z & 7) {
      case 6: {
        { uint t = a; a = d; d = t; }
        break;
      }
      default: {
        v ^= uniforms[2].z;
        array[a & 3] = a;
        break;
      }
      case 5: {
        a ^= uniforms[1].z;
        b ^= b;
        break;
      }
      }
      d ^= uniforms[(a % (651557846u | 2)) & 3].w;
      [forcecase] switch (max(u, uniforms[0].z) & 7) {
      default: {
        a ^= u;
        break;
      }
      case 6: {
        c += ((int(b) >= int(id) ? id : a) - 3876338909u);
        break;
      }
      case 3: {
        array[(a ^ 4189678481u) & 3] = ((d % (a | 2)) | 2079975245u);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u = min((~v), (i0 % (uniforms[3].z | 2)));
        a ^= d;
      } }
    }
  }
  [forcecase] switch ((v ^ u) & 7) {
  case 4: {
    b ^= ((uniforms[1].z >> (4227845359u & 31)) - (a >= a ? id : id));
    [branch] if (int(uint(min(int(uniforms[0].z), int(v)))) >= int((v | v))) { discard; }
    break;
  }
  case 5: {
    v = (v / (2147483648u | 1));
    break;
  }
  case 3: {
    b += (uint(int(a) >> (d & 31)) >> (457849672u & 31));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u = max((u / (1u | 1)), max(u, 491406803u));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b += (id % (4139046935u | 2));
        v += uint(min(int(uniforms[i0 & 3].w), int((v % (i1 | 2)))));
      } }
      [branch] if ((id & 7) < 4) { continue; }
      [branch] if (int(min(a, b)) >= int((int(v) < int(b) ? id : d))) {
        u += (reversebits((uniforms[1].z >> (1962978076u & 31))));
        [branch] if (int((reversebits(id))) < int((id ^ a))) { break; }
        b += (firstbitlow((u - id)));
      }
    } }
    break;
  }
  case 2: {
    [forcecase] switch ((b % (1921115923u | 2)) & 7) {
    case 6: {
      u ^= uniforms[(v - v) & 3].w;
      [branch] if (int((b >> (5u & 31))) >= int(id)) {
        v = uniforms[3].z;
      } else {
        c += ((c - d) >> (uint(max(int(a), int(c))) & 31));
      }
      break;
    }
    case 5: {
      u ^= v;
      [forcecase] switch ((uniforms[0].z % (921532076u | 2)) & 7) {
      case 2:
      default: {
        { uint t = a; a = d; d = t; }
        break;
      }
      case 0: {
        c = uint(min(int(b), int(2205819718u)));
        array[array[b & 3] & 3] = b;
        break;
      }
      }
      break;
    }
    default: {
      array[min(a, b) & 3] = uint(max(int(uint(min(int(id), int(0u)))), int(uniforms[id & 3].w)));
      d ^= (~uint(min(int(id), int(c))));
      break;
    }
    }
    break;
  }
  case 1: {
    [branch] if ((uint(min(int(c), int(d))) & 3) != (d & 3)) {
      c = b;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c = ((a / (a | 1)) | (firstbitlow(c)));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d += (max(v, b) - (v >> (2147483647u & 31)));
        c += (uint(max(int(u), int(641u))) + 2147483647u);
      } }
      b ^= min((d * 3208202379u), (v | 441832858u));
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((b * 31u) >= (d + b)) { break; }
    [branch] if ((id & 7) < 1) { c += a; continue; }
  } }
  c = d;
  [branch] if ((max(b, 2744243673u) & 3) != (u & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v += max((firstbitlow(u)), 282896444u);
      [branch] if (int(uint(int(v) >> (uniforms[0].z & 31))) >= int(max(i0, u))) { b += d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b = (a & b);
      [branch] if ((d & 3) != ((i0 * b) & 3)) {
        [branch] if ((((id + 245202711u) ^ u) & 1) == 0) { continue; }
        v += ((-i0) * 1461973168u);
      } else {
        v = ((i0 << (i0 & 31)) << (309463177u & 31));
        [branch] if ((id | i0) < uint(min(int(id), int(2912803027u)))) { break; }
      }
    } }
  }
  [branch] if (((c / (d | 1)) & 3) != ((a & 2302250341u) & 3)) { c = c; discard; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }

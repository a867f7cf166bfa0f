cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = uint(min(int(max(d, 584525306u)), int(uint(min(int(id), int(b))))));
  [forcecase] switch ((v % (65535u | 2)) & 7) {
  case 2: {
    [branch] if ((d & c) < (reversebits(id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  default: {
    [branch] if (int(uint(max(int(u), int(3204378783u)))) < int(id)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v += v;
        d ^= d;
        b = (firstbitlow(i0));
        d += ((b ^ 2147483647u) & (a * 255u));
      } }
      [branch] if ((u & 2921305759u) < (uniforms[2].z ^ 1066817638u)) {
        { uint t = a; a = b; b = t; }
      }
      a += id;
    } else {
      [branch] if ((id & 7) < 5) {
        { uint t = a; a = d; d = t; }
        v = (~(int(v) >= int(v) ? v : uniforms[0].z));
        [branch] if (int((firstbithigh(id))) >= int(uint(min(int(id), int(1274790859u))))) { u += uint(min(int((u + 1226712194u)), int(uniforms[u & 3].w))); discard; }
        c = max(b, d);
      } else {
        a += uint(int((c * 4294967280u)) >> (v & 31));
        { uint t = a; a = c; c = t; }
      }
      u ^= ((u ^ u) + (v ^ v));
      u += u;
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = a; a = b; b = t; }
        v += uniforms[i0 & 3].w;
        c = (min(d, id) % ((id % (3785163728u | 2)) | 2));
        [branch] if (uint(int(uniforms[3].z) >> (37143999u & 31)) >= uniforms[0].z) { u += (uint(min(int(v), int(1352944396u))) / ((((i0 ^ u) & 1) == 0 ? uniforms[2].z : u) | 1)); break; }
      } }
    }
    break;
  }
  case 0: {
    [branch] if (int((b + b)) < int((b < b ? u : a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 4:
  case 1: {
    a += (uint(max(int(id), int(c))) + min(b, 4294967295u));
    [branch] if ((c ^ id) < a) {
      v = v;
      d ^= b;
      c ^= a;
      [branch] if (int(a) < int((d & 2184614075u))) {
        array[(~c) & 3] = (~id);
        u ^= v;
        array[(c - 1632882325u) & 3] = uint(int((-uniforms[3].z)) >> (3519403556u & 31));
        d = c;
      } else {
        a ^= (uint(abs(int(uint(max(int(a), int(a)))))));
        [branch] if ((v / (uniforms[2].z | 1)) < (reversebits(uniforms[3].z))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      b += ((a & u) & uint(max(int(v), int(1u))));
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    u ^= ((v << (i0 & 31)) - (uint(abs(int(v)))));
  } }
  v ^= ((uniforms[0].z / (uniforms[0].z | 1)) - ((v & 3) != (u & 3) ? v : u));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch (i0 & 7) {
    case 5: {
      [branch] if (((id & 7) < 2 ? b : c) < uint(int(b) >> (d & 31))) { break; }
      [branch] if ((id & 7) < 3) {
        [branch] if (int((i0 + 65535u)) < int((i0 - u))) { a = (reversebits((~a))); break; }
        d += uint(max(int((c % (1615257175u | 2))), int(1074520754u)));
        [branch] if (int((uniforms[3].z < a ? id : a)) >= int((b >> (a & 31)))) { a += (max(d, 611974022u) | uint(min(int(u), int(2478873447u)))); break; }
        [branch] if ((((int(b) >= int(a) ? b : a) ^ uint(min(int(b), int(3290411574u)))) & 1) == 0) { c ^= id; discard; }
      }
      break;
    }
    default:
    case 4: {
      [branch] if (int(u) >= int((~u))) {
        c = d;
        array[d & 3] = ((d + 3u) << (5u & 31));
        [branch] if ((((d >= c ? i0 : id) ^ (c * 492060592u)) & 1) == 0) { break; }
      } else {
        d = i0;
        b = (uint(abs(int(uint(min(int(c), int(a)))))));
        c = uint(min(int(max(a, 2147483648u)), int(2941164153u)));
      }
      break;
    }
    }
    [branch] if ((id << (b & 31)) < i0) { break; }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        v ^= ((u + u) / (1560528789u | 1));
        v = ((uniforms[1].z | v) ^ 3197935017u);
        v ^= ((i1 / (65u | 1)) < (v ^ v) ? u : (i2 * 3518060181u));
        array[(c / (3u | 1)) & 3] = (uint(max(int(a), int(1564575083u))) - d);
      } }
      [branch] if (((array[id & 3] ^ max(d, b)) & 1) == 0) {
        c ^= d;
      }
      [branch] if (((id ^ (d ^ b)) & 1) == 0) { array[d & 3] = c; discard; }
    } }
  } }
  a ^= uint(max(int((a | c)), int((a / (2514863963u | 1)))));
  [forcecase] switch (uniforms[a & 3].w & 7) {
  case 4: {
    [branch] if (min(c, a) < (a & id)) { b = min(uint(max(int(d), int(d))), 3121625768u); discard; }
    [branch] if (int(a) < int(uniforms[c & 3].w)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  default: {
    d ^= array[(firstbithigh(d)) & 3];
    [forcecase] switch ((c | 255u) & 7) {
    case 5:
    default: {
      [branch] if ((b << (d & 31)) < uniforms[a & 3].w) {
        a ^= ((uniforms[1].z & 65535u) >> ((d - uniforms[2].z) & 31));
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d = id;
      } }
      break;
    }
    case 4: {
      v += uint(int(u) >> (uniforms[2].z & 31));
      break;
    }
    }
    break;
  }
  case 0: {
    array[(a & d) & 3] = v;
    v += ((u * 160155743u) ^ 3273799438u);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    c += ((a / (4294967295u | 1)) ^ a);
    { precise uint t = (asuint(clamp(float(int(a)), -1e30, 1e30)) % (1981973354u | 2)); c = t; }
  } }
  [branch] if (int((-uniforms[1].z)) >= int(uniforms[3].z)) {
    [branch] if ((((d & d) ^ max(d, id)) & 1) == 0) {
      b = c;
      [branch] if ((((c * 16777215u) ^ (reversebits(u))) & 1) == 0) { discard; }
      [branch] if (uniforms[u & 3].w < (uniforms[1].z >= v ? v : u)) {
        d += (~(((id ^ a) & 1) == 0 ? d : uniforms[2].z));
      } else {
        u += (uniforms[1].z / (uniforms[1].z | 1));
        d = uint(min(int((a & a)), int(31u)));
      }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a ^= min(max(b, a), b);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((((firstbitlow(i1)) ^ (((i0 ^ u) & 1) == 0 ? u : i1)) & 1) == 0) { continue; }
        [branch] if (uniforms[3].z < (i1 / (uniforms[1].z | 1))) { d = ((id >> (c & 31)) << (1134216348u & 31)); continue; }
        { precise uint t = uint(min(int((u ^ 65u)), int(min(a, id)))); d ^= t; }
      } }
      [branch] if (int(id) >= int((b | id))) { break; }
    } }
  } else {
    v ^= (int(u) >= int((uniforms[3].z >> (uniforms[0].z & 31))) ? u : (v - v));
  }
  array[(a | 237278164u) & 3] = uint(min(int(uint(int(id) >> (16777215u & 31))), int(c)));
  [forcecase] switch ((a << (1419014745u & 31)) & 7) {
  case 4: {
    { uint t = c; c = a; a = t; }
    [branch] if (int((b * 1801881768u)) >= int((c / (b | 1)))) {
      [branch] if ((min(c, d) & 3) != (v & 3)) {
        { precise uint t = uniforms[b & 3].w; c += t; }
        u ^= (firstbitlow((u + 4238270464u)));
      } else {
        b = (c - min(a, a));
        u ^= ((u & uniforms[0].z) + v);
      }
      [branch] if (int((firstbitlow(u))) < int((uniforms[0].z | v))) {
        d ^= (uint(int(u) >> (641u & 31)) | 962081448u);
        d += ((firstbithigh(d)) + uniforms[id & 3].w);
      } else {
        a += min((countbits(id)), 65535u);
        v = (firstbithigh((u | uniforms[3].z)));
        a = ((c | a) % ((firstbitlow(u)) | 2));
      }
    } else {
      [forcecase] switch ((id % (d | 2)) & 7) {
      case 5: {
        d ^= uint(min(int(c), int((c % (255u | 2)))));
        break;
      }
      case 2: {
        c += ((c | b) < (a < id ? a : id) ? a : (c + uniforms[2].z));
        c += uniforms[1].z;
        break;
      }
      case 4: {
        b += (firstbithigh(c));
        a = ((c + c) >> (((u & 3) != (u & 3) ? b : id) & 31));
        break;
      }
      case 1: {
        { precise uint t = ((b - a) / (1991606201u | 1)); a ^= t; }
        { uint t = d; d = b; b = t; }
        break;
      }
      default: {
        { uint t = d; d = a; a = t; }
        break;
      }
      case 3: {
        b += (reversebits(a));
        [branch] if ((uniforms[0].z & uniforms[0].z) < uint(int(u) >> (v & 31))) { d += ((id + 1305818015u) % ((v - 2973881987u) | 2)); discard; }
        break;
      }
      }
      [branch] if ((id & 7) < 4) {
        array[uint(min(int(b), int(4178072117u))) & 3] = ((id | id) + uint(min(int(id), int(c))));
        b ^= (a ^ 1449840112u);
        [branch] if (((u >> (uniforms[2].z & 31)) & 3) != ((uniforms[0].z & 1u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += ((c / (3605054890u | 1)) | array[c & 3]);
      }
      [branch] if (((v - u) & 3) != ((countbits(v)) & 3)) { discard; }
    }
    break;
  }
  case 0:
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((a & 3) != ((uniforms[2].z << (3781158763u & 31)) & 3)) { break; }
    } }
    break;
  }
  case 7:
  default: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { precise uint t = max(array[b & 3], (i0 << (4224354328u & 31))); d ^= t; }
      [branch] if (((uniforms[2].z * 65u) & 3) != (uint(max(int(uniforms[3].z), int(uniforms[1].z))) & 3)) {
        a += ((a & d) | b);
        { precise uint t = ((uint(abs(int(uniforms[2].z)))) + 909008687u); a += t; }
        { precise uint t = uint(max(int((-a)), int(array[uniforms[0].z & 3]))); a ^= t; }
      } else {
        { precise uint t = min(uint(min(float(id), float(int(uniforms[0].z)))), a); d ^= t; }
        [branch] if (((max(id, 0u) ^ uint(min(int(id), int(b)))) & 1) == 0) { { precise uint t = ((id | c) & 65535u); b = t; } continue; }
        { uint t = d; d = b; b = t; }
        b ^= b;
      }
      [branch] if (((u % (532842715u | 2)) & 3) != ((reversebits(c)) & 3)) { continue; }
      d += (uint(int(a) >> (c & 31)) | uniforms[i0 & 3].w);
    } }
    d ^= uint(max(int(v), int(3324426634u)));
    break;
  }
  }
  [forcecase] switch ((v & u) & 7) {
  case 2: {
    u = (u + uniforms[0].z);
    d = (firstbithigh(max(a, d)));
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      c += ((id + 3905954824u) | 1877714955u);
      [branch] if ((id & 7) < 3) {
        array[uint(max(int(d), int(2767808801u))) & 3] = b;
        v ^= i0;
        b ^= uniforms[id & 3].w;
        [branch] if (((uint(abs(int(u)))) & 3) != (uniforms[u & 3].w & 3)) { discard; }
      } else {
        { precise uint t = ((c < id ? b : id) >= uniforms[a & 3].w ? (b & 641u) : (a & c)); c = t; }
        { precise uint t = uint(min(int((reversebits(id))), int(d))); b += t; }
        u = v;
      }
      { precise uint t = ((((d >> (a & 31)) ^ uint(max(int(u), int(3u)))) & 1) == 0 ? uniforms[3].z : (v % (id | 2))); a ^= t; }
    } }
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (uint(int(uniforms[2].z) >> (i0 & 31)) < (i0 / (2147483647u | 1))) {
        [branch] if ((uint(max(int(c), int(c))) & 3) != (uint(min(int(b), int(c))) & 3)) { { precise uint t = (int((a * uniforms[1].z)) >= int((b - uniforms[0].z)) ? min(b, v) : uint(int(i0) >> (b & 31))); a ^= t; } continue; }
        { uint t = d; d = c; c = t; }
      }
      [branch] if (int(array[a & 3]) < int(uniforms[a & 3].w)) { b += ((a * id) * ((id & 7) < 6 ? d : id)); continue; }
      [branch] if (int(min(a, 3143906592u)) < int((v - 2147483648u))) { d ^= array[(b * a) & 3]; break; }
      [branch] if (int((~b)) >= int((((id ^ id) & 1) == 0 ? c : i0))) {
        [branch] if (int(i0) >= int((i0 & v))) { discard; }
        d ^= a;
      }
    } }
    break;
  }
  case 7: {
    [branch] if (int(min(id, id)) >= int(c)) {
      array[id & 3] = min(u, (b % (id | 2)));
      [branch] if (int((v >= b ? a : c)) < int((a ^ c))) {
        d = ((v * 65u) | 2961964123u);
      } else {
        b += (max(a, id) - (((v ^ b) & 1) == 0 ? c : d));
        c ^= d;
        u ^= v;
      }
      c ^= (uint(min(int(uniforms[3].z), int(u))) + (b | a));
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = min(uint(int(v) >> (c & 31)), (a ^ 255u)); c ^= t; }
      [branch] if (min(a, a) < (firstbithigh(d))) {
        { precise uint t = (reversebits((c < b ? c : d))); a = t; }
      }
      [branch] if (int((((u ^ v) & 1) == 0 ? i0 : u)) < int((u >> (1726271376u & 31)))) {
        u ^= uniforms[(i0 ^ uniforms[3].z) & 3].w;
        [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((c % (3823806057u | 2)) & 3) != ((uniforms[1].z / (275707661u | 1)) & 3)) { b ^= ((c << (b & 31)) ^ (((a ^ d) & 1) == 0 ? c : c)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    break;
  }
  case 4: {
    [branch] if (int((id * id)) >= int(uint(max(int(d), int(uniforms[2].z))))) {
      c = (max(u, b) + 1437805710u);
      { precise uint t = d; a ^= t; }
      c = d;
    }
    { uint t = b; b = d; d = t; }
    break;
  }
  default: {
    u = (max(v, 3u) % ((uniforms[3].z % (u | 2)) | 2));
    { precise uint t = ((id & 7) < 1 ? (d % (id | 2)) : a); a ^= t; }
    break;
  }
  }
  c ^= (-(c < c ? b : b));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (a & max(id, 1u));
  c = (countbits((b + 3256867794u)));
  [branch] if (int((c + d)) >= int(c)) {
    c = (firstbitlow((c << (a & 31))));
    [branch] if (int(min(d, 2500048599u)) < int(min(a, 714421448u))) {
      d += a;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int((i0 % (1248961130u | 2))) < int(uint(min(int(id), int(a))))) { d ^= ((-c) >> (c & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = i0; d += t; }
        a ^= ((b % (b | 2)) << (uint(max(int(id), int(a))) & 31));
      } }
      { precise uint t = ((uniforms[2].z | 0u) + min(b, 90690933u)); c += t; }
    } else {
      a = uint(int((id % (b | 2))) >> (c & 31));
    }
    [branch] if (int((v ^ uniforms[2].z)) >= int(uniforms[0].z)) {
      { precise uint t = (d < (d | 4081440863u) ? a : (((a ^ b) & 1) == 0 ? b : b)); c += t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = v; b ^= t; }
        c = (uint(abs(int((reversebits(c))))));
        { precise uint t = (uint(int(v) >> (297789718u & 31)) % (((id & 7) < 4 ? a : c) | 2)); d = t; }
      } }
      [branch] if ((uniforms[u & 3].w & 3) != ((v & 4294967295u) & 3)) {
        b += ((d >= b ? c : v) ^ max(c, 2147483648u));
        { precise uint t = uint((float(int(uniforms[3].z)) * (float(c & 0xFFFF) * 0.25) + (float(v & 0xFFFF) * 0.25))); c += t; }
        d = ((a << (2849061789u & 31)) / (max(d, d) | 1));
        v ^= uniforms[2].z;
      }
      d ^= id;
      [branch] if ((id & 7) < 2) { d ^= max((id | 3109824778u), (d << (u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    [branch] if (((c ^ (~b)) & 1) == 0) {
      a += (v * uint(min(int(c), int(c))));
      [branch] if ((((v >= c ? c : a) ^ (uint(abs(int(a))))) & 1) == 0) { array[(countbits(b)) & 3] = (firstbitlow(uint(max(int(v), int(a))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { uint t = b; b = a; a = t; }
        { precise uint t = (a + (countbits(uniforms[3].z))); a += t; }
        { precise uint t = (firstbitlow((b - 65u))); c = t; }
      } }
    } else {
      c ^= (~d);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c = ((d | 16u) - (b | 64u));
        b ^= uniforms[(u < i0 ? d : b) & 3].w;
      } }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((uint(max(int(i1), int(i0))) ^ u) & 1) == 0) {
        [branch] if ((i0 * 3510798998u) >= min(uniforms[3].z, u)) { { precise uint t = (uniforms[a & 3].w / (177114599u | 1)); b = t; } break; }
        b ^= (b - 255u);
        c = d;
      } else {
        d = ((b - 3340155375u) ^ 3166951398u);
      }
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        d ^= id;
      } }
      b = (uint(int(a) >> (d & 31)) / ((uniforms[1].z + 3844402912u) | 1));
      a = ((id * id) | 2647865504u);
    } }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if ((b << (3418376133u & 31)) < (b / (2u | 1))) {
        { precise uint t = uint(min(int(uint(min(int(a), int(3934723950u)))), int((id * 2147483647u)))); a ^= t; }
        { precise uint t = (max(a, d) + 1209940343u); a ^= t; }
        u += (uniforms[v & 3].w ^ uint(int(uniforms[0].z) >> (i0 & 31)));
      } else {
        c = ((-i1) >> (869007803u & 31));
        { precise uint t = (uniforms[d & 3].w < (c >> (0u & 31)) ? i1 : b); c = t; }
        [branch] if (int((~i0)) >= int((id & d))) { continue; }
      }
      [branch] if (((b ^ (d - id)) & 1) == 0) { array[(b & 641u) & 3] = (uint(min(int(v), int(d))) < (uint(abs(int(i0)))) ? i1 : (reversebits(u))); continue; }
      b = uniforms[(b - 954645989u) & 3].w;
    } }
  } }
  b ^= (uint(int(b) >> (id & 31)) - 65535u);
  c ^= ((id - id) + (id % (d | 2)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

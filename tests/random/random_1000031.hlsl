cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uint(max(int(a), int(v)))) >= int((d * 641u))) {
    c ^= uniforms[b & 3].w;
    v ^= (v * (uniforms[0].z / (1217747687u | 1)));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(c) < int(c)) {
        u = (countbits(max(u, u)));
      } else {
        [branch] if (int(max(id, 64u)) >= int((b << (c & 31)))) { u += ((uniforms[3].z << (v & 31)) - v); continue; }
        d += array[uint(max(int(b), int(4294967280u))) & 3];
      }
      v ^= (~i0);
    } }
  } else {
    a += min(b, (uniforms[0].z < a ? b : a));
    v += uint(int((uniforms[0].z - uniforms[1].z)) >> (2147483648u & 31));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u ^= (uint(max(int(v), int(u))) << (3088287368u & 31));
      v += ((u % (u | 2)) << (((i0 & 3) != (uniforms[1].z & 3) ? i0 : uniforms[1].z) & 31));
      [branch] if (int((d >> (a & 31))) < int((reversebits(d)))) {
        { uint t = a; a = c; c = t; }
        v = (i0 - (uniforms[2].z & i0));
        [branch] if (int(c) >= int((~u))) { a ^= a; break; }
      }
      [forcecase] switch ((d | id) & 7) {
      case 5: {
        array[(uint(abs(int(b)))) & 3] = a;
        [branch] if ((id & 7) < 6) { v ^= v; break; }
        break;
      }
      case 2: {
        a ^= uint(int(uniforms[c & 3].w) >> ((uniforms[3].z + 16u) & 31));
        break;
      }
      case 7: {
        v = ((v >> (i0 & 31)) - 2082597717u);
        [branch] if ((id & 7) < 2) { discard; }
        break;
      }
      case 1: {
        c ^= id;
        break;
      }
      case 6: {
        a += v;
        break;
      }
      }
    } }
  }
  d ^= (firstbithigh(min(v, a)));
  c = ((uniforms[0].z ^ 3662519459u) & 1383923291u);
  [branch] if ((d / (b | 1)) >= (-b)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b = ((i0 ^ b) >> (1739622771u & 31));
      [branch] if (uint(int(b) >> (1508181873u & 31)) >= (uint(abs(int(id))))) { break; }
      d += array[(id + 267096218u) & 3];
      [branch] if ((((c % (641u | 2)) ^ (a / (5u | 1))) & 1) == 0) {
        [branch] if ((((uniforms[3].z >> (v & 31)) ^ (uniforms[0].z % (5u | 2))) & 1) == 0) { b ^= (uint(int(c) >> (c & 31)) % ((id & c) | 2)); continue; }
        [branch] if (int((countbits(d))) >= int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int(uint(min(int(i0), int(a)))) < int(a)) { { uint t = c; c = d; d = t; } discard; }
        { uint t = b; b = c; c = t; }
      } else {
        b ^= ((int(id) >= int(a) ? a : id) & (d & b));
        [branch] if (int(c) < int(a)) { u ^= (int((v + uniforms[3].z)) >= int((u * u)) ? (u % (193734654u | 2)) : v); continue; }
        { uint t = c; c = b; b = t; }
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v ^= v;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[uint(max(int(v), int(4024921302u))) & 3] = max((uniforms[0].z - a), (c & uniforms[0].z));
        [branch] if (int((c / (2377044241u | 1))) < int(i0)) { b += ((id & b) + (id + 32u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
  } else {
    { uint t = c; c = a; a = t; }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c = (id >> ((c / (2875412087u | 1)) & 31));
        [branch] if (a < i1) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((((i0 * u) ^ (reversebits(i0))) & 1) == 0) { break; }
    } }
    [forcecase] switch (v & 7) {
    case 3:
    case 5: {
      u ^= (uniforms[0].z | (uniforms[3].z << (u & 31)));
      break;
    }
    case 2: {
      [branch] if ((v & 4294967295u) >= (reversebits(c))) {
        u += (min(u, 4056843490u) ^ 4294967280u);
        v = uint(int(uint(min(int(uniforms[0].z), int(3399506991u)))) >> (1810325758u & 31));
        a = a;
      }
      a ^= max((id ^ 32u), uint(max(int(b), int(65535u))));
      break;
    }
    case 4: {
      array[(uint(abs(int(c)))) & 3] = (c | (a * d));
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= (id ^ (c >= c ? b : c));
  [branch] if (int((u + 641u)) < int(d)) {
    d = ((countbits(u)) << (2156546728u & 31));
    [branch] if ((v & v) >= (u % (38872493u | 2))) {
      [forcecase] switch ((-c) & 7) {
      default: {
        b = (array[v & 3] ^ 345071614u);
        v ^= ((v >> (v & 31)) % (1200884818u | 2));
        break;
      }
      case 4: {
        v ^= uniforms[2].z;
        c ^= uint(max(int((a >= u ? d : d)), int(b)));
        break;
      }
      case 0: {
        v += (firstbithigh((uint(abs(int(u))))));
        v ^= uniforms[uint(max(int(u), int(uniforms[3].z))) & 3].w;
        break;
      }
      }
      a = (b / (1096991694u | 1));
      [branch] if (int((int(uniforms[3].z) < int(u) ? uniforms[0].z : u)) < int((uniforms[3].z / (4294967280u | 1)))) {
        u ^= min((uniforms[2].z >= u ? uniforms[2].z : v), min(v, v));
        d = (uint(max(int(uniforms[2].z), int(id))) % (a | 2));
        a ^= b;
      }
      a += a;
    } else {
      v ^= ((v / (uniforms[2].z | 1)) & 31u);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= ((i0 + i0) ^ 3401599346u);
        [branch] if ((((uint(abs(int(d)))) ^ min(d, uniforms[2].z)) & 1) == 0) { b ^= uint(min(int((a ^ id)), int(5u))); continue; }
        d ^= ((id / (id | 1)) ^ 255u);
        c += (id << (array[a & 3] & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v = ((countbits(u)) * uint(max(int(uniforms[2].z), int(uniforms[1].z))));
        [branch] if (int(uint(max(int(d), int(3866423793u)))) < int((id >> (b & 31)))) { break; }
      } }
    }
    b += id;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v = (u ^ (((i0 ^ uniforms[2].z) & 1) == 0 ? uniforms[3].z : i0));
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((c * id) & 3) != (b & 3)) { continue; }
    } }
    [branch] if ((((u & 16u) ^ u) & 1) == 0) {
      array[array[d & 3] & 3] = ((firstbithigh(uniforms[1].z)) % (min(b, a) | 2));
      [branch] if (((c / (1865066478u | 1)) & 3) != (array[a & 3] & 3)) {
        u ^= ((u * v) + (~uniforms[0].z));
        v = uniforms[(firstbitlow(uniforms[1].z)) & 3].w;
        c = ((reversebits(uniforms[2].z)) - (b + 3384533409u));
        d += b;
      } else {
        b ^= max(uint(max(int(a), int(c))), 3294875103u);
        c = (id & (countbits(b)));
        u ^= (countbits((((uniforms[3].z ^ u) & 1) == 0 ? u : uniforms[1].z)));
      }
    } else {
      a += (-uniforms[id & 3].w);
      [branch] if ((id & 7) < 5) {
        c += a;
        array[(a & d) & 3] = (firstbitlow(max(d, 65u)));
        v += (uniforms[1].z & (u / (u | 1)));
      } else {
        b ^= ((b - c) - a);
        array[uint(max(int(d), int(4191467065u))) & 3] = uint(int((id >> (882512995u & 31))) >> (array[id & 3] & 31));
      }
    }
    [branch] if ((firstbitlow(id)) >= uint(int(d) >> (id & 31))) {
      [branch] if ((((uniforms[0].z << (v & 31)) ^ (v ^ v)) & 1) == 0) { u += (reversebits((v ^ u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  v = uint(max(int((v & 4294967295u)), int(uniforms[u & 3].w)));
  a = ((((c << (d & 31)) ^ (c >> (1714731733u & 31))) & 1) == 0 ? (c ^ 1140615561u) : (v - id));
  v ^= v;
  u += ((v << (2122658123u & 31)) ^ uniforms[uniforms[1].z & 3].w);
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

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 4) {
    [branch] if (((uniforms[1].z >> (2164882629u & 31)) & 3) != (v & 3)) { u += ((v & v) / ((uniforms[2].z >> (v & 31)) | 1)); discard; }
    b ^= b;
    { uint t = c; c = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((firstbithigh(id)) >= (u << (2u & 31))) { { precise uint t = max((id * u), 2147483648u); d ^= t; } continue; }
    } }
  }
  d ^= c;
  { precise uint t = (firstbitlow((d >= v ? a : c))); d = t; }
  { precise uint t = (~d); a ^= t; }
  [branch] if ((((reversebits(id)) ^ (c & b)) & 1) == 0) {
    [branch] if ((((b >> (294875158u & 31)) ^ (b & b)) & 1) == 0) {
      [branch] if ((d * c) < a) {
        a = a;
        [branch] if (((uniforms[2].z >> (286396720u & 31)) & 3) != (uniforms[u & 3].w & 3)) { d = (uniforms[1].z + a); discard; }
        u += uniforms[(uniforms[2].z & u) & 3].w;
        [branch] if ((((id + 2167314027u) ^ (id >> (3181416239u & 31))) & 1) == 0) { discard; }
      } else {
        d ^= ((c - id) - 1529332155u);
      }
      { precise uint t = uint(min(int(uint(min(int(id), int(d)))), int((a / (u | 1))))); c += t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d = (array[v & 3] << (2147483648u & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c ^= uniforms[(((b ^ d) & 1) == 0 ? b : d) & 3].w;
        array[u & 3] = array[(b * 65535u) & 3];
        [branch] if (((uniforms[u & 3].w ^ (i0 % (2276681557u | 2))) & 1) == 0) { break; }
      } }
      { uint t = b; b = d; d = t; }
      b ^= (uint(max(int(c), int(d))) * 1626497581u);
    }
  } else {
    a ^= (uint(max(int(a), int(3199210145u))) | c);
    [branch] if (((v ^ (-u)) & 1) == 0) {
      [branch] if (max(b, a) < uint(int(a) >> (449671033u & 31))) { a = array[(v | 1453073322u) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((c & 3) != (min(b, 223312830u) & 3)) {
        d ^= ((b & a) | raw.Load((d & 63) * 4));
        array[(firstbitlow(d)) & 3] = (id + (u << (3274039122u & 31)));
        d ^= (uint(int(c) >> (b & 31)) + (d - 2u));
      }
      { uint t = a; a = c; c = t; }
    } else {
      [branch] if (uint(min(int(id), int(3942482027u))) < (id ^ c)) {
        array[uint(int(id) >> (b & 31)) & 3] = (reversebits(uint(max(int(id), int(641u)))));
        { uint t = d; d = a; a = t; }
        a = (((id & 7) < 3 ? a : d) | 2147483648u);
        [branch] if ((source[v % 42].z & 3) != (uniforms[2].z & 3)) { { uint t = c; c = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if (int(uniforms[0].z) >= int((firstbithigh(c)))) {
        { precise uint t = (d | ((a & 3) != (id & 3) ? d : v)); b += t; }
        { uint t = c; c = d; d = t; }
        { precise uint t = (uniforms[d & 3].w / (min(id, u) | 1)); a ^= t; }
      } else {
        { precise uint t = id; c += t; }
        d += ((((c ^ a) & 1) == 0 ? id : b) ^ min(a, id));
        u += (u >> ((u << (uniforms[0].z & 31)) & 31));
      }
    }
  }
  [forcecase] switch ((c | id) & 7) {
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      c += (array[a & 3] ^ uniforms[3].z);
    } }
    b ^= a;
    break;
  }
  case 2: {
    [branch] if (int((id % (a | 2))) >= int((c - id))) {
      [branch] if (int(b) < int((v + a))) {
        c = max(array[uniforms[1].z & 3], b);
      }
      [branch] if ((id & 7) < 5) {
        { precise uint t = uint(int(uint(int(c) >> (id & 31))) >> ((uint(abs(int(id)))) & 31)); a ^= t; }
        c ^= ((a / (id | 1)) | (a - d));
      }
      d = ((-a) / ((b / (1738183911u | 1)) | 1));
      a ^= b;
    } else {
      a = uint(min(int(a), int((uniforms[2].z >= a ? a : a))));
      d += ((uint(abs(int(d)))) / (2512469303u | 1));
      u += ((u % (uniforms[3].z | 2)) >= (uniforms[3].z >= uniforms[2].z ? uniforms[3].z : u) ? min(v, 2151598737u) : (uniforms[1].z << (4154312406u & 31)));
      { precise uint t = (reversebits(max(d, b))); c = t; }
    }
    { precise uint t = (firstbitlow((d & id))); d += t; }
    break;
  }
  case 1:
  case 7: {
    [branch] if (int(uniforms[a & 3].w) < int(typed[b & 63])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d = (int((c >> (31u & 31))) >= int((int(d) >= int(b) ? c : a)) ? id : max(id, b));
    break;
  }
  default: {
    d += min(max(a, id), array[d & 3]);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(int(d) >= int(uniforms[3].z) ? id : c) & 3] = uint(min(int((c << (c & 31))), int(uint(min(int(uniforms[2].z), int(c))))));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d += max(id, (~d));
    [branch] if (int(id) < int((countbits(c)))) { u += ((v & 2u) << (65u & 31)); break; }
    [branch] if (int(uint(min(int(id), int(755474840u)))) < int(uint(min(int(id), int(d))))) { { uint t = d; d = b; b = t; } break; }
  } }
  [branch] if (v >= uniforms[u & 3].w) { { precise uint t = (firstbitlow((uint(abs(int(id)))))); b += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c ^= array[(int(b) >= int(c) ? d : b) & 3];
  c ^= (uniforms[1].z << ((b ^ 260084996u) & 31));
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

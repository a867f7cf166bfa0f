cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v = uniforms[3].z;
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    array[max(d, 2254151552u) & 3] = ((firstbitlow(a)) << (2147483647u & 31));
    d ^= min((int(a) < int(d) ? v : id), d);
    [branch] if ((a % (uniforms[1].z | 2)) < d) { continue; }
  } }
  array[(v / (1908036464u | 1)) & 3] = max(uniforms[d & 3].w, (c - id));
  [branch] if (int(v) < int(uniforms[1].z)) {
    { uint t = b; b = a; a = t; }
    [branch] if (int((u - v)) >= int((v % (uniforms[0].z | 2)))) {
      [branch] if (int((-v)) < int((-d))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = uint(int(uniforms[d & 3].w) >> ((u * d) & 31)); c ^= t; }
    }
    [branch] if (int((int(d) < int(b) ? b : b)) < int(max(u, d))) {
      [branch] if (((typed[v & 63] ^ uniforms[1].z) & 1) == 0) {
        { uint t = d; d = b; b = t; }
        [branch] if (int(uniforms[3].z) >= int(uint(min(int(v), int(uniforms[0].z))))) { array[uint(min(int(d), int(487933285u))) & 3] = v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = ((reversebits(a)) >> (1923723207u & 31)); c ^= t; }
        a ^= ((id & 7) < 3 ? v : (uniforms[0].z / (3983156335u | 1)));
        array[id & 3] = ((b ^ a) | (b % (2218890369u | 2)));
        [branch] if (((u * v) & 3) != ((firstbithigh(u)) & 3)) { discard; }
      }
    } else {
      d = (a / ((uniforms[2].z & b) | 1));
    }
  } else {
    [branch] if (uint(max(int(u), int(5u))) < source[u % 42].w) {
      u ^= uniforms[uint(min(int(u), int(v))) & 3].w;
      a = a;
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b += ((d + a) / (0u | 1));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = (a >> (16777215u & 31));
      } }
    } else {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[a & 3] = (id + 2042109969u);
        c ^= ((((a % (d | 2)) ^ a) & 1) == 0 ? (b - id) : max(c, 255u));
        { precise uint t = id; c ^= t; }
      } }
      [branch] if (int(uniforms[v & 3].w) < int(array[id & 3])) { v += ((-v) ^ typed[uniforms[3].z & 63]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  { precise uint t = ((id & 3) != (a & 3) ? (id >> (3756773995u & 31)) : (d ^ id)); c ^= t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((id & 7) < 6) {
      [branch] if (int(uint(int(d) >> (d & 31))) >= int((v >= a ? d : v))) {
        { precise uint t = (d >= b ? array[c & 3] : c); d = t; }
        [branch] if (((uniforms[1].z + u) & 3) != (uint(min(int(uniforms[0].z), int(798922228u))) & 3)) { continue; }
        array[max(b, b) & 3] = ((v << (31u & 31)) >> (uint(max(int(d), int(623871295u))) & 31));
        c ^= min(uint(max(int(a), int(a))), 255u);
      }
      [branch] if ((id & 7) < 2) {
        [branch] if (((int(a) < int(i0) ? a : d) & 3) != ((-id) & 3)) { { precise uint t = min(array[b & 3], ((float(id & 0xFFFF) * 0.25) < asfloat(d) ? d : 3122793403u)); c = t; } continue; }
      }
      [branch] if (int(uint(min(int(i0), int(uniforms[2].z)))) < int((countbits(v)))) {
        { uint t = b; b = d; d = t; }
        { precise uint t = (uniforms[b & 3].w << (312995982u & 31)); d ^= t; }
        { precise uint t = uint((float(a & 0xFFFF) * 0.25)); a = t; }
      } else {
        d = raw.Load(((uniforms[1].z - 64u) & 63) * 4);
        c = ((id - 3412043353u) + (id | b));
        [branch] if (int(min(i0, u)) >= int(typed[v & 63])) { { precise uint t = ((b >> (id & 31)) | 641u); c += t; } discard; }
        c = (reversebits((countbits(i0))));
      }
    }
    d = id;
    [branch] if (int((d + d)) < int(uint(int(c) >> (848120667u & 31)))) { break; }
  } }
  a ^= ((c & d) & (uint(abs(int(d)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((a ^ a) & 3) != (((id & 7) < 2 ? id : a) & 3)) { array[(((d ^ id) & 1) == 0 ? id : c) & 3] = (countbits((firstbitlow(d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    c = ((a & 1513964462u) < (b | 64u) ? array[i0 & 3] : uint(min(int(a), int(3994056751u))));
    [branch] if (int((b << (b & 31))) >= int((a + 3799814955u))) { c = a; break; }
  } }
  b += min(uint(int(v) >> (0u & 31)), ((u & 3) != (id & 3) ? a : id));
  [branch] if (((uint(max(int(b), int(3571440594u))) ^ c) & 1) == 0) { { precise uint t = ((d ^ a) << ((reversebits(c)) & 31)); c += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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

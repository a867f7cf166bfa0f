// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(d << (3976390168u & 31)) & 3] = c;
  v ^= (-uint(min(int(v), int(u))));
  [branch] if (((u & 3) != (d & 3) ? id : id) < id) { discard; }
  { uint t = a; a = c; c = t; }
  c += (array[c & 3] >= (c * 5u) ? (reversebits(id)) : (firstbithigh(c)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = uint(max(int((u << (3382172589u & 31))), int(u)));
  c += array[uint(int(c) >> (a & 31)) & 3];
  v ^= (uint(min(int(u), int(2863751081u))) << (uint(min(int(uniforms[0].z), int(uniforms[0].z))) & 31));
  u ^= (countbits(min(v, 3809910309u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((c - 32u) ^ array[c & 3]) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((-u) ^ uint(int(u) >> (uniforms[0].z & 31))) & 1) == 0) { a = (((id & 7) < 4 ? d : d) | ((id & 7) < 1 ? id : c)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  array[raw.Load((a & 63) * 4) & 3] = uniforms[2].z;
  [forcecase] switch (array[d & 3] & 7) {
  default: {
    a += (-(d & c));
    u ^= max((v & 849808045u), 2147483648u);
    break;
  }
  case 5: {
    b += ((u - id) + 32u);
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      a ^= array[d & 3];
      { uint t = d; d = b; b = t; }
      [branch] if (((u ^ (u >> (804363904u & 31))) & 1) == 0) {
        [branch] if (uint(min(int(a), int(b))) >= (firstbitlow(b))) { u += i0; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= u;
        array[(d - 3659315500u) & 3] = ((u >> (c & 31)) * a);
        a = (uint(min(int(d), int(b))) >> (min(a, d) & 31));
      } else {
        array[b & 3] = (array[u & 3] * i0);
        [branch] if (uint(max(int(a), int(4294967280u))) >= uint(int(id) >> (348061262u & 31))) { u += (u - (i0 / (u | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += max((b & 1591205634u), 2147483647u);
        b ^= (int(uint(max(int(d), int(d)))) >= int((d - 317550703u)) ? d : (int(b) >= int(id) ? d : d));
      }
      b += ((b % (3941688938u | 2)) / (1487302696u | 1));
    } }
    break;
  }
  case 0: {
    { uint t = b; b = d; d = t; }
    break;
  }
  }
  [branch] if (uniforms[u & 3].w >= (v / (255u | 1))) {
    c = v;
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((v & 3) != (v & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v ^= (uniforms[v & 3].w ^ 2989957506u);
      v = (((i0 ^ (u % (i0 | 2))) & 1) == 0 ? (((i0 ^ v) & 1) == 0 ? uniforms[3].z : u) : i0);
      d ^= b;
    } }
    [branch] if (((uint(min(int(b), int(b))) ^ min(u, v)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if (v >= uniforms[uniforms[1].z & 3].w) { u += (uint(min(int(uniforms[0].z), int(3236623750u))) & uint(max(int(uniforms[2].z), int(i0)))); break; }
      } }
    } else {
      d = (reversebits((uniforms[0].z * d)));
      d ^= array[(a >> (c & 31)) & 3];
      d ^= min((id & b), 2845687179u);
      c ^= uint(min(int(uniforms[0].z), int(max(id, 32u))));
    }
    c ^= (typed[a & 63] < array[id & 3] ? (a | 2u) : (a | id));
  } else {
    b = id;
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      u ^= ((v >> (v & 31)) * (~i0));
    } }
  }
  [branch] if (int(a) < int(d)) {
    v = v;
    [branch] if (int((int(d) >= int(uniforms[1].z) ? a : a)) >= int(id)) {
      [branch] if (int((firstbithigh(id))) >= int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b ^= (uint(abs(int((c >> (v & 31))))));
      [branch] if (int((v ^ 65535u)) < int((v & v))) { u ^= v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { uint t = d; d = b; b = t; }
    array[(id << (id & 31)) & 3] = (firstbithigh(typed[b & 63]));
  } else {
    c += (a % (243552175u | 2));
    v = (int((v / (uniforms[3].z | 1))) < int(uint(min(int(v), int(7u)))) ? (uniforms[3].z - v) : (u ^ u));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [forcecase] switch ((u / (v | 1)) & 7) {
      case 7: {
        d = (~(b % (3u | 2)));
        break;
      }
      case 6: {
        u += max(typed[i0 & 63], (uniforms[2].z / (u | 1)));
        b = array[uniforms[1].z & 3];
        break;
      }
      case 4: {
        u += min(i0, 255u);
        break;
      }
      case 0: {
        c ^= uniforms[(reversebits(i0)) & 3].w;
        [branch] if (b >= uniforms[d & 3].w) { break; }
        break;
      }
      }
      [branch] if (((v & 3) != (i0 & 3) ? u : i0) >= i0) {
        [branch] if (((array[a & 3] ^ (id * 2974256366u)) & 1) == 0) { break; }
        a = (int(min(d, a)) >= int((a & 5u)) ? (a % (a | 2)) : uint(max(int(id), int(b))));
        u += uint(max(int(uint(min(int(i0), int(i0)))), int(1154192918u)));
      }
      [branch] if (int(u) < int(uniforms[2].z)) {
        [branch] if (int(uniforms[a & 3].w) >= int((firstbithigh(v)))) { v ^= ((uniforms[0].z & u) + 2359297316u); continue; }
        array[(b * d) & 3] = max(min(id, 3u), (uniforms[1].z & d));
        v += ((i0 >> (3026229209u & 31)) * u);
      } else {
        [branch] if ((((i0 | v) ^ (i0 << (uniforms[3].z & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((array[a & 3] ^ ((id & 7) < 3 ? v : i0)) & 1) == 0) { break; }
        b = ((a / (id | 1)) + 1146045436u);
      }
      v ^= ((((i0 ^ uniforms[2].z) & 1) == 0 ? v : uniforms[1].z) >> (4294967295u & 31));
    } }
    array[uint(min(int(d), int(b))) & 3] = ((a / (id | 1)) >> ((a >> (d & 31)) & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 53;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

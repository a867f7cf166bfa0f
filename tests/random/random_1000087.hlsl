cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= b;
  a += b;
  v ^= ((int(u) >= int(u) ? uniforms[1].z : uniforms[2].z) - 1071256490u);
  c += (firstbithigh((b + v)));
  u = uint(min(int(uniforms[2].z), int(3822546899u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[id & 3] = (c % (a | 2));
  c = raw.Load((a & 63) * 4);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      a = (firstbithigh(max(a, 5u)));
    } }
  } }
  [forcecase] switch ((a ^ 3273860039u) & 7) {
  case 6: {
    u ^= ((v % (uniforms[2].z | 2)) % (1941444431u | 2));
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        c += (~(u << (2u & 31)));
        a ^= ((a % (980582328u | 2)) % (source[b % 42].y | 2));
        [branch] if ((((v < v ? uniforms[1].z : u) ^ (~u)) & 1) == 0) { c ^= (((c ^ a) & 1) == 0 ? id : (countbits(a))); continue; }
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (int((firstbithigh(c))) < int((v ^ d))) { c += ((a % (d | 2)) - array[a & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d = ((d >> (1106745166u & 31)) * min(a, 3510490551u));
        v ^= source[(i1 % (v | 2)) % 42].z;
        d = uint(max(int((countbits(id))), int(4112268445u)));
      } }
      u ^= max((uniforms[3].z - 1017714007u), (v % (2147483648u | 2)));
      v ^= (int((firstbitlow(i0))) >= int((i0 - v)) ? source[u % 42].z : (i0 | i0));
    } }
    array[(a + id) & 3] = ((uniforms[1].z * 3172255335u) << ((u & a) & 31));
    break;
  }
  case 4: {
    [forcecase] switch (a & 7) {
    case 2: {
      array[(c ^ uniforms[3].z) & 3] = raw.Load((max(id, 2939219809u) & 63) * 4);
      a += ((c % (a | 2)) % (b | 2));
      break;
    }
    default: {
      [branch] if ((((uniforms[1].z * 3805930070u) ^ c) & 1) == 0) {
        { uint t = a; a = d; d = t; }
      } else {
        c ^= min(raw.Load((id & 63) * 4), raw.Load((id & 63) * 4));
        { uint t = c; c = a; a = t; }
        c += uint(min(int(min(a, 2139610612u)), int(d)));
      }
      a ^= (min(d, 188909725u) ^ array[id & 3]);
      break;
    }
    case 6:
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u ^= ((uniforms[2].z << (5u & 31)) * uniforms[i0 & 3].w);
        { uint t = b; b = c; c = t; }
      } }
      break;
    }
    case 3:
    case 0: {
      v += (u + (u | u));
      break;
    }
    }
    [branch] if ((int(u) < int(u) ? uniforms[3].z : uniforms[1].z) >= uniforms[u & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  default: {
    { uint t = c; c = d; d = t; }
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & 7) < 6) { break; }
      [branch] if (((d - v) & 3) != (id & 3)) {
        [branch] if (id < (int(b) < int(a) ? a : c)) { array[uniforms[a & 3].w & 3] = ((d & a) & max(v, 0u)); continue; }
        b ^= uniforms[0].z;
        v ^= ((uint(abs(int(v)))) % (705301939u | 2));
      }
      { uint t = a; a = b; b = t; }
      { uint t = d; d = c; c = t; }
    } }
    break;
  }
  }
  c += id;
  a += array[(b + u) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= u;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        [branch] if (((c ^ (firstbithigh(d))) & 1) == 0) { v ^= (~(int(i0) < int(i2) ? uniforms[0].z : i1)); continue; }
        u = ((i2 / (2u | 1)) >> (source[i2 % 42].z & 31));
        d ^= id;
      } }
    } }
  } }
  [branch] if ((d % (3u | 2)) < (b << (id & 31))) {
    array[(a << (641u & 31)) & 3] = min((a * 1979639433u), (b << (a & 31)));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((int(i1) < int(id) ? b : id)) >= int((firstbithigh(a)))) { u ^= (u & v); continue; }
        { uint t = d; d = c; c = t; }
      } }
      u = typed[(uniforms[0].z & 4294967295u) & 63];
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d += array[((c & 3) != (b & 3) ? b : b) & 3];
        array[typed[u & 63] & 3] = (typed[d & 63] < id ? uniforms[c & 3].w : (a ^ b));
        { uint t = a; a = d; d = t; }
        u += i1;
      } }
    } }
    array[uniforms[u & 3].w & 3] = id;
  }
  { uint t = c; c = d; d = t; }
  { uint t = c; c = b; b = t; }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (((c | d) & 3) != (uint(max(int(a), int(3892330438u))) & 3)) { break; }
    u ^= ((v << (3451230584u & 31)) % (1310921637u | 2));
  } }
  b ^= (array[uniforms[0].z & 3] % (id | 2));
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
    output.values = (output.values ^ change.yzwx) + i * 69;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = b; b = d; d = t; }
  [branch] if ((-u) >= (uint(abs(int(v))))) {
    c += ((b / (c | 1)) * (reversebits(u)));
  } else {
    [branch] if ((c + b) >= (((a ^ b) & 1) == 0 ? uniforms[2].z : u)) { { precise uint t = ((countbits(d)) >> (id & 31)); a ^= t; } discard; }
  }
  [branch] if ((d >> (4030909821u & 31)) < (firstbitlow(u))) { a += max((int(a) >= int(v) ? d : uniforms[3].z), 313634945u); discard; }
  b = ((a >> (d & 31)) >> (uint(min(int(b), int(a))) & 31));
  [forcecase] switch ((c * 4294967295u) & 7) {
  case 1: {
    [branch] if (int((c * id)) >= int(v)) {
      [forcecase] switch ((id / (3624081115u | 1)) & 7) {
      default:
      case 5:
      case 3: {
        { uint t = b; b = c; c = t; }
        break;
      }
      case 2: {
        { precise uint t = uint(int(float(c))); a ^= t; }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d = ((uint(abs(int(a)))) / (31u | 1));
      } }
      [forcecase] switch ((u % (id | 2)) & 7) {
      case 5:
      case 6: {
        { uint t = a; a = b; b = t; }
        a ^= (u + max(c, 3050673705u));
        break;
      }
      default: {
        d += d;
        { precise uint t = uint(max(float(b), (float(int(a)) - float(b)))); d += t; }
        break;
      }
      case 2:
      case 4:
      case 0: {
        d += ((countbits(d)) >> (a & 31));
        break;
      }
      }
      a = max(d, 2622326940u);
    } else {
      [forcecase] switch ((b / (b | 1)) & 7) {
      default: {
        c = array[(id - d) & 3];
        a ^= v;
        break;
      }
      case 7:
      case 0: {
        b += u;
        { uint t = c; c = b; b = t; }
        break;
      }
      }
      c += (min(b, d) | array[b & 3]);
      [branch] if (((a ^ (b / (id | 1))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(min(u, 2147483647u)) < int((v | v))) {
        b += (array[a & 3] - 1282193900u);
        array[(id * 1746790149u) & 3] = ((a * id) >> (2173231187u & 31));
      }
    }
    { precise uint t = (((float(int(a)) - (float(a & 0xFFFF) * 0.25)) * (ceil(65536.0)) + (saturate(3.25))) < max((frac(abs(65536.0))), (float(int(a)) * float(b))) ? b : 1u); b += t; }
    break;
  }
  case 5: {
    d = (reversebits((b << (2047987812u & 31))));
    array[uint(max(int(c), int(d))) & 3] = id;
    break;
  }
  case 0:
  case 2: {
    { precise uint t = uint(-0.0); b = t; }
    [branch] if (((v ^ (u / (uniforms[2].z | 1))) & 1) == 0) { discard; }
    break;
  }
  case 3: {
    a += (reversebits((c >> (c & 31))));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((min(id, d) ^ (firstbitlow(c))) & 1) == 0) { array[min(d, 0u) & 3] = c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int((a - d)) < int((((c ^ uniforms[1].z) & 1) == 0 ? c : a))) {
        [branch] if ((id & 7) < 2) { continue; }
      } else {
        [branch] if ((v >> (i0 & 31)) >= (v + u)) { continue; }
        { precise uint t = (max((float(c) + 0.5), (float(b & 0xFFFF) * 0.25)) == (float(id) * min(float(id), asfloat(a)) + 3.25) ? a : 2877561283u); a ^= t; }
        b = c;
        [branch] if (((firstbithigh(i0)) & 3) != (max(a, v) & 3)) { d ^= ((uniforms[1].z << (4294967280u & 31)) - uint(min(int(b), int(595309230u)))); continue; }
      }
      [branch] if (((i0 ^ (a >> (id & 31))) & 1) == 0) {
        d = (u | (b ^ b));
      } else {
        c ^= array[(a ^ b) & 3];
        c += (d << ((d << (b & 31)) & 31));
        { precise uint t = uint(saturate((((float(u & 0xFFFF) * 0.25) + (float(c & 0xFFFF) * 0.25)) * (float(v & 0xFFFF) * 0.25) + max(-0.0, -0.0))) * 255.0); b += t; }
        [branch] if ((((v & i0) ^ (v % (4294967280u | 2))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      array[max(a, b) & 3] = (uint(int(id) >> (id & 31)) | (d ^ d));
    } }
    break;
  }
  default: {
    a ^= (c ^ max(v, 1303580596u));
    break;
  }
  }
  a ^= (firstbithigh((c / (2147483648u | 1))));
  a ^= (c >> (557868523u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((u % (uniforms[3].z | 2)) ^ (v >> (uniforms[1].z & 31))) & 1) == 0) {
      { precise uint t = ((float(a) + (asfloat(c) * float(u) + float(int(c)))) == (round((abs(-0.0)))) ? b : 7u); d ^= t; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c ^= ((b & 3827062637u) * b);
        a = (-uniforms[d & 3].w);
      } }
      [branch] if (int(uint(max(int(b), int(d)))) < int(array[b & 3])) {
        { precise uint t = uint(-0.0); c ^= t; }
        a = uniforms[((id & 7) < 2 ? id : uniforms[2].z) & 3].w;
      }
      c ^= min((firstbithigh(b)), (a >> (b & 31)));
    } else {
      [branch] if ((uniforms[1].z % (v | 2)) < v) {
        u = ((uniforms[3].z << (i0 & 31)) >> (641u & 31));
        b = (a % (836673090u | 2));
        c = ((a % (691696131u | 2)) % ((c / (c | 1)) | 2));
        { precise uint t = uint(int((-1e-3))); c = t; }
      }
    }
    [branch] if (((int(i0) >= int(i0) ? i0 : uniforms[1].z) & 3) != ((u - 1542641754u) & 3)) {
      d += (a | uint(int(a) >> (c & 31)));
      [branch] if (id >= (id >> (a & 31))) { b = i0; continue; }
    } else {
      u = ((reversebits(u)) >> ((v * 3598990604u) & 31));
      [branch] if ((id & 7) < 1) {
        { precise uint t = uint(int(asfloat(b))); b ^= t; }
        [branch] if (int((countbits(id))) >= int(id)) { continue; }
        c = ((c ^ c) + 551377809u);
        { precise uint t = uint(saturate(-0.0) * 255.0); d = t; }
      } else {
        { precise uint t = uint(int(((asfloat(a) - float(int(c))) * (float(c) - float(a))))); a = t; }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((id & 7) < 6) { c += v; continue; }
    } }
    { precise uint t = uint((asfloat(a) - (1e30 + 65536.0))); c ^= t; }
  } }
  c += uint(max(int((int(a) >= int(c) ? a : a)), int(uint(max(int(uniforms[2].z), int(641u))))));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    b = (i0 % (d | 2));
  } }
  a ^= uint(max(int((c & 1502806339u)), int(min(c, d))));
  b ^= uniforms[3].z;
  [branch] if (int((uniforms[1].z << (v & 31))) < int((v << (2147483648u & 31)))) { { precise uint t = uint(asfloat(b)); c += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (d & 7) {
  case 6: {
    b = max((c - b), 5u);
    break;
  }
  case 1:
  case 5: {
    { uint t = b; b = c; c = t; }
    u += v;
    break;
  }
  }
  [forcecase] switch (c & 7) {
  default: {
    { precise uint t = uint(int((d | 730410153u)) >> (7u & 31)); a ^= t; }
    [branch] if (uniforms[u & 3].w < uniforms[v & 3].w) {
      b += (firstbithigh((d ^ 3860013023u)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((((d << (370135455u & 31)) ^ (a - 121488154u)) & 1) == 0) { v ^= ((u & 3) != (min(uniforms[1].z, u) & 3) ? (uniforms[2].z * u) : (v << (u & 31))); break; }
        [branch] if ((((u ^ u) & 1) == 0 ? i0 : u) >= (v ^ u)) { v += (i0 | 65535u); break; }
        { precise uint t = uint(float(b)); c = t; }
        u = uint(int(v) >> ((u / (u | 1)) & 31));
      } }
      { uint t = c; c = d; d = t; }
      { precise uint t = ((((float(a & 0xFFFF) * 0.25) * (float(b & 0xFFFF) * 0.25)) - (abs(asfloat(b)))) == asfloat(a) ? uniforms[2].z : 2829365255u); d ^= t; }
    }
    break;
  }
  case 7:
  case 4: {
    c ^= uint(min(int(uint(int(b) >> (id & 31))), int((firstbitlow(u)))));
    b += c;
    break;
  }
  case 1: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a = (~(d >> (id & 31)));
    } }
    a = (id / ((~b) | 1));
    break;
  }
  case 2:
  case 5: {
    b = ((~id) - 5u);
    a = v;
    break;
  }
  }
  { precise uint t = uint(max(int(d), int(434496070u))); d = t; }
  { precise uint t = uint(int((floor(asfloat(b))))); c += t; }
  [branch] if ((id & 7) < 5) { { precise uint t = uint(float(int(d))); a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 91;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((uniforms[3].z >> (3431868317u & 31)) & 3) != ((i0 % (i0 | 2)) & 3)) { break; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((u ^ 2147483647u) < uniforms[i0 & 3].w) { break; }
      [branch] if (id < (countbits(c))) {
        b = (reversebits(uniforms[2].z));
      } else {
        [branch] if (id < c) { continue; }
        b ^= min((c / (a | 1)), (b % (c | 2)));
      }
    } }
    { uint t = d; d = c; c = t; }
    array[uniforms[d & 3].w & 3] = (uniforms[a & 3].w % (uniforms[a & 3].w | 2));
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    v ^= ((uniforms[3].z & v) - 641u);
    [branch] if ((min(u, i0) & 3) != ((i0 | 2147483647u) & 3)) { break; }
    a ^= uint(int((c >= b ? id : d)) >> ((firstbithigh(a)) & 31));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((id & 7) < 4) {
        [branch] if (int((u ^ u)) < int(u)) { b += ((a << (d & 31)) & 2838718567u); discard; }
        [branch] if ((i0 & 3) != ((~id) & 3)) { d += (b ^ max(c, a)); break; }
        { precise uint t = ((b / (1u | 1)) - 65u); a = t; }
        { uint t = c; c = d; d = t; }
      } else {
        { uint t = b; b = a; a = t; }
        d += ((v / (id | 1)) ^ 3076171197u);
        [branch] if ((id & 7) < 2) { discard; }
      }
      [branch] if (int((u | 526427296u)) >= int((i1 / (i1 | 1)))) { continue; }
    } }
  } }
  u += (u >> ((uint(abs(int(uniforms[0].z)))) & 31));
  { precise uint t = (uint(abs(int((b * 31u))))); a += t; }
  c = (countbits((d * b)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += ((a & 3) != ((b - 681670089u) & 3) ? array[b & 3] : (id & 1401612872u));
  [forcecase] switch ((u - uniforms[0].z) & 7) {
  case 7: {
    c = (a + a);
    { uint t = b; b = d; d = t; }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      b += uint(max(int((v & 3u)), int(u)));
      [branch] if ((id & 3) != ((id * 16u) & 3)) {
        d = (((array[d & 3] ^ max(id, 32u)) & 1) == 0 ? array[a & 3] : uniforms[a & 3].w);
        c ^= a;
        [branch] if ((b & 64u) < (d >> (334820436u & 31))) { { precise uint t = (uniforms[i0 & 3].w & uint(max(int(d), int(c)))); b ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    break;
  }
  case 4: {
    b += (a << ((-id) & 31));
    array[(id ^ uniforms[3].z) & 3] = ((id & 7) < 2 ? (id / (a | 1)) : uint(max(int(c), int(b))));
    break;
  }
  case 6: {
    v = uniforms[(v | uniforms[0].z) & 3].w;
    break;
  }
  case 5: {
    array[array[id & 3] & 3] = ((uniforms[3].z >> (u & 31)) ^ 2147483648u);
    array[array[uniforms[0].z & 3] & 3] = (b / (c | 1));
    break;
  }
  }
  array[uniforms[id & 3].w & 3] = (uint(max(int(id), int(a))) - (d + d));
  a += c;
  d ^= (d & array[d & 3]);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((v / (u | 1)) >= (v << (4087850183u & 31))) { b += (b % (822317278u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((min(a, 2487583570u) ^ id) & 1) == 0) {
    [forcecase] switch (uint(int(u) >> (uniforms[1].z & 31)) & 7) {
    default:
    case 1:
    case 7: {
      [branch] if ((c & 3) != ((firstbithigh(uniforms[2].z)) & 3)) {
        a += uint(max(int((firstbithigh(a))), int(3364425709u)));
        [branch] if (uint(int(u) >> (c & 31)) < uint(int(a) >> (a & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        u += (uint(abs(int((uniforms[2].z ^ u)))));
        { precise uint t = (uint(int(id) >> (v & 31)) ^ 4008426966u); c += t; }
        { uint t = c; c = d; d = t; }
        { precise uint t = array[(firstbithigh(c)) & 3]; c ^= t; }
      }
      c = ((firstbithigh(a)) < (reversebits(c)) ? (v / (7u | 1)) : (a - 2811405127u));
      break;
    }
    }
  } else {
    { precise uint t = ((~c) + uint(min(int(a), int(id)))); a ^= t; }
  }
  [branch] if (((int(d) >= int(d) ? b : id) & 3) != ((int(d) >= int(a) ? c : a) & 3)) {
    c += uniforms[2].z;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (b < ((id & 7) < 4 ? d : id)) { continue; }
      { precise uint t = d; c = t; }
      { uint t = c; c = a; a = t; }
    } }
    { precise uint t = ((uint(abs(int(c)))) - uniforms[u & 3].w); c = t; }
    u += (v - 5u);
  } else {
    b = ((uint(abs(int(a)))) / ((int(c) >= int(u) ? uniforms[1].z : b) | 1));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v = uint(max(int(max(u, 16777215u)), int((int(v) >= int(i0) ? uniforms[1].z : v))));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (((a ^ (uint(abs(int(b))))) & 1) == 0) { { uint t = c; c = a; a = t; } break; }
        { precise uint t = id; a += t; }
        c ^= d;
      } }
      [forcecase] switch ((i0 ^ 16777215u) & 7) {
      case 1: {
        d ^= array[(b * i0) & 3];
        b ^= uint(int(a) >> (491595448u & 31));
        break;
      }
      case 7: {
        d = (array[d & 3] | 0u);
        break;
      }
      case 4: {
        [branch] if (int(i0) < int(min(u, u))) { d += (id * uint(int(id) >> (d & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        d = (max(d, 1759788350u) >> ((d % (b | 2)) & 31));
        break;
      }
      default:
      case 5: {
        a ^= ((id / (id | 1)) + 2147483648u);
        { uint t = c; c = d; d = t; }
        break;
      }
      }
    } }
    [branch] if (((b * 1992974337u) & 3) != ((b ^ 1u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  b = (max(id, 7u) & (b / (c | 1)));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[uint(max(int(c), int(2986211534u))) & 3] = uint(int(array[b & 3]) >> (i0 & 31));
    [branch] if ((id & 7) < 5) { { uint t = d; d = b; b = t; } break; }
    { precise uint t = uniforms[(a + 428325928u) & 3].w; b ^= t; }
    d = (id & 4294967280u);
  } }
  [branch] if ((((c - d) ^ (c + u)) & 1) == 0) {
    u += uint(max(int((countbits(uniforms[1].z))), int(1584720129u)));
    { uint t = a; a = d; d = t; }
    { precise uint t = uint(max(int(max(b, a)), int(1617280362u))); b ^= t; }
    [branch] if ((((uniforms[2].z >> (65u & 31)) ^ uniforms[0].z) & 1) == 0) {
      v = (uint(max(int(u), int(v))) ^ 3988539261u);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d ^= a;
        d ^= (uint(abs(int((a << (id & 31))))));
        [branch] if (int(array[id & 3]) >= int((b < v ? b : d))) { { precise uint t = (asuint(clamp((float(id & 0xFFFF) * 0.25), -1e30, 1e30)) >> (3932972387u & 31)); a ^= t; } break; }
        d = ((b % (v | 2)) << ((b + 2013598183u) & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = uint(min(int(max(d, d)), int(1938923777u))); a ^= t; }
        array[(c % (3u | 2)) & 3] = min(uint(min(int(b), int(i0))), (id + 3u));
        a = ((id >> (417763599u & 31)) ^ (u | b));
      } }
      u ^= (u | 4037095260u);
    } else {
      [branch] if (((b << (u & 31)) & 3) != (uint(int(d) >> (3096964215u & 31)) & 3)) { b += ((a * 164567469u) * (a + b)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  b = c;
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
    output.values = (output.values ^ change.yzwx) + i * 17;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

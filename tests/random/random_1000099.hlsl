cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (uniforms[a & 3].w >> (3481959074u & 31)); d ^= t; }
  [branch] if (((int(u) < int(u) ? u : v) & 3) != ((v ^ v) & 3)) {
    [branch] if ((((v & uniforms[2].z) ^ uint(max(int(u), int(16777215u)))) & 1) == 0) {
      a = d;
    } else {
      b ^= uint(min(int(uniforms[b & 3].w), int(uint(int(d) >> (c & 31)))));
      a ^= ((c & 5u) ^ (a << (v & 31)));
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((uniforms[0].z < i0 ? u : uniforms[1].z)) >= int((v << (v & 31)))) {
        d ^= v;
        v ^= (-(reversebits(i0)));
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 2) { continue; }
        { uint t = d; d = c; c = t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        d ^= uint(max(int(b), int((d >> (0u & 31)))));
        array[(id / (65535u | 1)) & 3] = (id | array[c & 3]);
        { precise uint t = (~a); b += t; }
        [branch] if (int(b) < int(max(c, a))) { continue; }
      } }
      [branch] if (int(v) < int(uniforms[i0 & 3].w)) { array[(v ^ c) & 3] = (d / ((firstbitlow(a)) | 1)); continue; }
    } }
    b = uint(max(int((b >> (3656355175u & 31))), int(b)));
  }
  [forcecase] switch (uniforms[1].z & 7) {
  default: {
    [branch] if ((u + id) < uint(max(int(d), int(a)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[min(uniforms[3].z, 16u) & 3] = (firstbithigh((b * 31u)));
      } }
      [branch] if (int((v | v)) >= int(uniforms[uniforms[3].z & 3].w)) {
        { precise uint t = uint(int(((ceil(asfloat(d))) * 3.25))); c ^= t; }
        u += uint(max(int(min(v, v)), int((v & v))));
        c ^= ((a + a) < (-c) ? (d - d) : uint(max(int(d), int(d))));
      } else {
        array[uint(int(c) >> (220434933u & 31)) & 3] = id;
      }
      [branch] if (((uniforms[id & 3].w ^ (id + 641u)) & 1) == 0) {
        v ^= (-max(u, 2462703879u));
        [branch] if ((a & 3) != (c & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        array[array[id & 3] & 3] = ((b - 3u) - 1014430958u);
        { precise uint t = min(b, uint(min(int(uniforms[0].z), int(1208044435u)))); b ^= t; }
        { precise uint t = ((float(id & 0xFFFF) * 0.25) > asfloat(uniforms[3].z) ? id : 141918776u); d = t; }
      }
    }
    break;
  }
  case 1: {
    array[uint(min(int(d), int(u))) & 3] = b;
    break;
  }
  case 5: {
    c = array[(v | a) & 3];
    break;
  }
  }
  [branch] if ((id & 7) < 3) {
    { uint t = c; c = d; d = t; }
    [forcecase] switch (a & 7) {
    case 2:
    case 1: {
      a ^= (b / (c | 1));
      break;
    }
    default:
    case 3:
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b ^= min(a, (d + d));
      } }
      a += c;
      break;
    }
    case 5: {
      d ^= (d & array[d & 3]);
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (uint(int(u) >> (i0 & 31)) >= v) {
        d = ((uint(abs(int(b)))) << (693814623u & 31));
        v ^= min(u, 2147483647u);
      } else {
        array[(firstbitlow(c)) & 3] = uint(int(uint(min(int(v), int(1u)))) >> ((firstbithigh(a)) & 31));
      }
    } }
  }
  { precise uint t = uint((max(asfloat(a), float(b)) * 1e-3)); a ^= t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uniforms[0].z & 3) != ((u % (32u | 2)) & 3)) {
    d += ((c & id) * 296393687u);
  } else {
    [branch] if (((uint(min(int(a), int(1937903477u))) ^ (a % (c | 2))) & 1) == 0) {
      { precise uint t = ((round((1e-3 * float(int(a)) + asfloat(c)))) < (asfloat(uniforms[1].z) - ((float(id & 0xFFFF) * 0.25) + float(c))) ? v : 1258998163u); a ^= t; }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a ^= ((id >> (c & 31)) % ((d << (b & 31)) | 2));
      } }
      d += c;
    } else {
      [branch] if ((uniforms[3].z * 0u) < (uniforms[0].z << (3179329594u & 31))) {
        c ^= min(uint(max(int(c), int(v))), (v * 641u));
        d = array[d & 3];
        { uint t = a; a = d; d = t; }
      } else {
        array[array[b & 3] & 3] = (uniforms[u & 3].w ^ array[a & 3]);
        u = ((-v) ^ uint(min(int(u), int(u))));
      }
      [branch] if (int(min(a, 3197528587u)) >= int((a % (2250525463u | 2)))) {
        { precise uint t = uint((saturate((ceil(0.5))))); d += t; }
        { uint t = d; d = c; c = t; }
        { precise uint t = array[uint(min(int(u), int(id))) & 3]; b ^= t; }
        a += ((c >> (64u & 31)) < c ? (a - 4294967295u) : (b | 2147483648u));
      } else {
        v ^= ((firstbithigh(u)) ^ 16777215u);
        u ^= uint(max(int((u % (7u | 2))), int(uniforms[0].z)));
      }
      d += ((v & u) & max(a, d));
      c = array[(reversebits(id)) & 3];
    }
    [branch] if (int((id * d)) >= int((d % (c | 2)))) { { uint t = c; c = a; a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (uint(int(uniforms[0].z) >> (505966700u & 31)) >= b) {
      { precise uint t = ((float(int(d)) - min((float(id & 0xFFFF) * 0.25), 2.5e9)) < max((float(c) * -1.0 + (float(id & 0xFFFF) * 0.25)), 3.25) ? a : 2010834164u); a = t; }
      c = (d >= (c / (4074139631u | 1)) ? uniforms[a & 3].w : (c >> (a & 31)));
      { precise uint t = (((float(c) - float(int(d))) * ((float(c & 0xFFFF) * 0.25) + float(int(id))) + float(c)) == (ceil(65536.0)) ? a : 2147483648u); d += t; }
      [branch] if (int((v + uniforms[0].z)) >= int(uint(min(int(uniforms[0].z), int(v))))) {
        c += max((uint(abs(int(b)))), (b * 5u));
        a ^= uniforms[a & 3].w;
      }
    } else {
      { precise uint t = id; d = t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = (float(i0) <= min(max(float(d), 1e30), (ceil(float(id)))) ? b : 5u); a = t; }
      } }
      b += uint(min(int((id % (b | 2))), int(2147483648u)));
      a ^= (id / (a | 1));
    }
  }
  { uint t = d; d = b; b = t; }
  d = ((b % (u | 2)) << ((b + 2013598183u) & 31));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if ((u << (d & 31)) >= (id << (id & 31))) {
        { precise uint t = uint(min((trunc((2.5e9 + (float(id & 0xFFFF) * 0.25)))), asfloat(id))); b += t; }
      }
      [branch] if (((i0 ^ (u * uniforms[0].z)) & 1) == 0) { { precise uint t = uint(int((a | 4037095260u)) >> (1u & 31)); a += t; } break; }
      [branch] if (int(id) < int(u)) { array[(b - 65u) & 3] = ((a % (16u | 2)) / (16777215u | 1)); break; }
    } }
    [branch] if (int((b * c)) < int((i0 >= uniforms[1].z ? id : c))) { c += b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      c = ((a + id) * uniforms[a & 3].w);
      [branch] if (array[b & 3] >= (i1 + 286188069u)) {
        c += ((id << (16777215u & 31)) << (b & 31));
      } else {
        [branch] if (int((a / (d | 1))) < int(b)) { c += (id % (1326734074u | 2)); continue; }
        b = uniforms[1].z;
        b ^= (d ^ (u << (b & 31)));
        [branch] if (int(id) >= int(uniforms[v & 3].w)) { continue; }
      }
    } }
  } }
  d = (array[b & 3] + 641u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { uint t = c; c = a; a = t; }
    c ^= (id >> (3301405272u & 31));
    b = (array[id & 3] * 1510490604u);
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      { uint t = a; a = d; d = t; }
    } }
  } }
  b ^= ((b << (3u & 31)) & (a - d));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((u >> (64u & 31)) < (~uniforms[0].z)) {
    d ^= d;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u ^= ((uniforms[0].z * 3220632321u) / (850565538u | 1));
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { precise uint t = uint(int(a) >> (array[b & 3] & 31)); a ^= t; }
    } }
    array[(c | d) & 3] = ((a >= uniforms[1].z ? d : id) >= (int(uniforms[3].z) < int(v) ? d : uniforms[3].z) ? (u ^ 1138584945u) : c);
  } else {
    d ^= (reversebits(uniforms[2].z));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a += ((id + c) >> ((b >> (641u & 31)) & 31));
      [branch] if ((((v | v) ^ (i0 | 3614316665u)) & 1) == 0) { continue; }
    } }
    [forcecase] switch (max(b, 1167189469u) & 7) {
    case 1: {
      array[(a | d) & 3] = c;
      break;
    }
    default:
    case 2:
    case 4: {
      { uint t = a; a = d; d = t; }
      { precise uint t = uint((ceil((saturate((float(b & 0xFFFF) * 0.25)))))); a ^= t; }
      break;
    }
    case 5: {
      d ^= (d & 2u);
      break;
    }
    case 6: {
      [branch] if ((u * v) < (~u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((u >= v ? uniforms[1].z : uniforms[0].z) >= u) {
        u ^= ((uniforms[3].z + v) * 2147483647u);
      }
      break;
    }
    }
  }
  [branch] if ((v & 3) != ((u << (uniforms[0].z & 31)) & 3)) {
    c ^= ((id & b) + d);
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (uniforms[u & 3].w < (i0 % (1401606497u | 2))) { break; }
      { precise uint t = (max(c, uniforms[0].z) | (d % (d | 2))); b = t; }
      [branch] if (int(uniforms[uniforms[2].z & 3].w) < int((firstbitlow(uniforms[2].z)))) {
        [branch] if (int((u ^ uniforms[0].z)) < int(uint(int(uniforms[3].z) >> (i0 & 31)))) { break; }
        u = (max(v, i0) % ((uint(abs(int(u)))) | 2));
      } else {
        { precise uint t = uint(int((b - 1398223737u)) >> (((id & 7) < 3 ? d : id) & 31)); d = t; }
        array[id & 3] = max((a | a), max(c, c));
      }
      [branch] if ((b ^ 7u) < a) {
        array[(firstbitlow(d)) & 3] = (v % (array[d & 3] | 2));
        a += d;
        b ^= uint(int(((id & 7) < 4 ? u : a)) >> (65535u & 31));
        c = ((~a) - (id + 4125014543u));
      }
    } }
    v = ((firstbitlow(uniforms[3].z)) << (7u & 31));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (max(d, 1767703587u) >= (d + 2263107119u)) { break; }
      [branch] if ((((a - 1752825013u) ^ (b | d)) & 1) == 0) { continue; }
      [branch] if (min(d, 0u) >= a) { c = uint(min(int(uint(int(v) >> (u & 31))), int(id))); continue; }
      [branch] if (int((uniforms[1].z ^ v)) >= int(max(u, uniforms[0].z))) { break; }
    } }
    b = uint(int((b & id)) >> (16u & 31));
  }
  b += c;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { precise uint t = ((id & 7) < 2 ? (id | 2290226857u) : (c >> (1503069589u & 31))); c = t; }
    a = uint(min(int((~a)), int(7u)));
    a += c;
  } }
  a = ((id & 7) < 6 ? (a | b) : ((id & 3) != (c & 3) ? v : v));
  [branch] if ((countbits(a)) < (v * id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((a * 16777215u) ^ min(a, id)) & 1) == 0) {
    { precise uint t = uint((saturate((3.25 * asfloat(a) + float(b))))); b += t; }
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
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 92;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

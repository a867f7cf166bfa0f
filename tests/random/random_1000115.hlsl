cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (max(id, uniforms[3].z) - (int(a) >= int(u) ? id : a));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (texels.Load(int3(uniforms[2].z & 7, v & 7, 0)).x < (u >= uniforms[0].z ? u : uniforms[2].z)) { discard; }
  } }
  [forcecase] switch ((reversebits(v)) & 7) {
  case 6: {
    [branch] if ((uint(min(int(d), int(v))) & 3) != (a & 3)) {
      array[texels.Load(int3(uniforms[0].z & 7, c & 7, 0)).w & 3] = c;
    } else {
      [branch] if (((max(d, d) ^ (reversebits(d))) & 1) == 0) {
        u = (v % (uint(min(int(v), int(u))) | 2));
        u = u;
        b ^= ((uint(abs(int(id)))) >> (u & 31));
      } else {
        b += uint(min(int((a * 3766257953u)), int((reversebits(uniforms[2].z)))));
        a = (countbits((v << (4294967295u & 31))));
      }
      v += v;
      [branch] if ((u < u ? uniforms[1].z : u) < (v + uniforms[3].z)) { c = (int(((id & 7) < 2 ? c : id)) >= int(max(a, 0u)) ? (countbits(id)) : (b << (b & 31))); discard; }
      c ^= v;
    }
    [branch] if (int((int(c) < int(a) ? d : id)) >= int((~uniforms[2].z))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v = uniforms[(v * uniforms[2].z) & 3].w;
        u ^= (~(i0 % (i0 | 2)));
        a ^= texels.Load(int3(array[d & 3] & 7, (id - c) & 7, 0)).w;
      } }
      u = ((u - v) >> (4294967295u & 31));
      [branch] if ((((uint(abs(int(v)))) ^ (u < uniforms[1].z ? u : uniforms[0].z)) & 1) == 0) {
        b ^= array[a & 3];
      } else {
        array[d & 3] = (uniforms[c & 3].w | (b * 4294967295u));
        u += ((uniforms[1].z ^ 5u) | (v ^ 976342234u));
      }
      d = (max(a, 0u) + 0u);
    }
    break;
  }
  default: {
    b = ((a / (b | 1)) < (d >= c ? uniforms[1].z : d) ? uint(int(a) >> (id & 31)) : (d & b));
    [forcecase] switch ((countbits(u)) & 7) {
    case 6: {
      [branch] if ((((id & 3) != (a & 3) ? id : d) & 3) != (c & 3)) {
        u ^= (uint(min(int(u), int(v))) / ((reversebits(u)) | 1));
      }
      d ^= c;
      break;
    }
    case 5:
    case 7:
    case 1: {
      c ^= c;
      d = uint(int(image.SampleLevel(nearest, (float2(uint(int(d) >> (b & 31)) & 7, texels.Load(int3(b & 7, id & 7, 0)).y & 7) + 0.5) / 8.0, 0).z));
      break;
    }
    case 2: {
      [branch] if ((((b & 3) != (v & 3) ? v : c) & 3) != ((-u) & 3)) {
        a = ((a >> (id & 31)) >> ((b + 1382927129u) & 31));
      }
      break;
    }
    }
    break;
  }
  case 3: {
    [branch] if (int(((id & 7) < 5 ? a : c)) < int((c << (a & 31)))) {
      b ^= ((a < d ? c : a) ^ uniforms[b & 3].w);
      b ^= ((d & 65u) & 2987193184u);
      u ^= (((u ^ uniforms[1].z) & 1) == 0 ? u : ((v & 3) != (uniforms[3].z & 3) ? uniforms[0].z : uniforms[0].z));
      c += (((id & 7) < 3 ? b : a) * (a >= v ? c : c));
    } else {
      [forcecase] switch ((c ^ d) & 7) {
      case 2: {
        [branch] if ((((firstbithigh(a)) ^ uint(min(int(c), int(c)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        { uint t = c; c = b; b = t; }
        v ^= ((((u ^ v) & 1) == 0 ? v : uniforms[0].z) - u);
        break;
      }
      case 3: {
        a ^= ((c % (d | 2)) | (-id));
        [branch] if (int((uint(abs(int(d))))) < int(uint(int(image.SampleLevel(nearest, (float2(id & 7, b & 7) + 0.5) / 8.0, 0).w)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      d = ((int(c) < int(b) ? a : id) < (-d) ? max(b, v) : (uniforms[3].z >> (3032260415u & 31)));
      [branch] if ((((id * u) ^ (id + a)) & 1) == 0) {
        a ^= ((d & 3) != (min(a, 805937753u) & 3) ? (v | 7u) : (a - b));
        { uint t = c; c = a; a = t; }
        a = c;
        array[uint(int(c) >> (a & 31)) & 3] = (uint(int(image.SampleLevel(nearest, (float2(a & 7, d & 7) + 0.5) / 8.0, 0).x)) ^ 3104372202u);
      }
    }
    [forcecase] switch ((v << (2248401843u & 31)) & 7) {
    case 2:
    case 3:
    case 0: {
      d = uint(min(int(u), int(uint(min(int(id), int(a))))));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u ^= uniforms[i0 & 3].w;
        [branch] if (int((reversebits(uniforms[2].z))) < int((i0 - uniforms[0].z))) { u ^= max(uniforms[u & 3].w, 418186086u); break; }
        a = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(a), int(a))) & 7, (firstbithigh(v)) & 7) + 0.5) / 8.0, 0).y));
      } }
      break;
    }
    default: {
      c = (u * d);
      break;
    }
    case 7: {
      a += (texels.Load(int3(d & 7, c & 7, 0)).y >> (2147483647u & 31));
      break;
    }
    case 6: {
      d = uniforms[1].z;
      c ^= ((firstbithigh(id)) & 1015166433u);
      break;
    }
    }
    break;
  }
  case 5: {
    a = (min(id, 1412980343u) * 7u);
    break;
  }
  case 1: {
    array[(c * b) & 3] = c;
    break;
  }
  }
  u = uint(int(v) >> (uint(max(int(v), int(u))) & 31));
  array[uniforms[d & 3].w & 3] = ((u - id) << (0u & 31));
  u ^= ((u >> (uniforms[0].z & 31)) % (v | 2));
  v = uint(min(int(uniforms[uniforms[2].z & 3].w), int((u - v))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((u * 3u)) < int(min(u, 1810457695u))) {
    b ^= uint(max(int((-b)), int((a ^ 1202691166u))));
    c = (uint(min(int(a), int(2198517544u))) / (uint(max(int(c), int(d))) | 1));
    [forcecase] switch (uniforms[0].z & 7) {
    case 6: {
      array[texels.Load(int3(b & 7, v & 7, 0)).x & 3] = d;
      d ^= a;
      break;
    }
    case 4:
    default: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= min(min(a, d), id);
        c += (int((a / (3890772585u | 1))) < int((firstbithigh(b))) ? d : max(b, uniforms[2].z));
      } }
      break;
    }
    }
  } else {
    v += (~(int(u) < int(u) ? uniforms[3].z : uniforms[2].z));
    [branch] if (((array[a & 3] ^ uint(int(uniforms[3].z) >> (d & 31))) & 1) == 0) {
      a ^= uint(max(int((a | d)), int(uniforms[u & 3].w)));
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = (uint(min(int(u), int(4294967295u))) * 762290935u);
        a ^= c;
        v ^= (uint(max(int(u), int(2453669730u))) * (uniforms[2].z >= v ? u : uniforms[0].z));
        v ^= (int(min(i0, i0)) >= int(i0) ? (uniforms[2].z - uniforms[3].z) : (~i0));
      } }
      d = (((id & 3) != (a & 3) ? id : c) % ((d << (2156899599u & 31)) | 2));
    }
    v += uniforms[3].z;
  }
  [forcecase] switch ((d + d) & 7) {
  case 2:
  case 1:
  default: {
    [branch] if (id >= d) {
      c = (texels.Load(int3(a & 7, uniforms[1].z & 7, 0)).y >> (texels.Load(int3(b & 7, id & 7, 0)).z & 31));
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((v % (641u | 2)) & 3) != ((((v ^ u) & 1) == 0 ? uniforms[1].z : i0) & 3)) { continue; }
    } }
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [forcecase] switch (uint(max(int(i0), int(i0))) & 7) {
      case 0:
      case 6:
      default: {
        [branch] if (int((int(i0) < int(uniforms[0].z) ? v : i0)) >= int(uint(min(int(uniforms[0].z), int(uniforms[0].z))))) { b += d; break; }
        break;
      }
      case 3: {
        v = u;
        v += max(v, 3272764984u);
        break;
      }
      case 2: {
        u += (((uniforms[3].z ^ (uniforms[0].z < v ? v : i0)) & 1) == 0 ? (i0 / (v | 1)) : v);
        break;
      }
      case 4: {
        c ^= ((c / (16u | 1)) & (a - 3u));
        [branch] if ((c & 4294967280u) < max(d, a)) { u ^= v; break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b += uint(int((d / (2055681720u | 1))) >> (1157044984u & 31));
        v ^= (uint(int(uniforms[1].z) >> (i1 & 31)) & 1182019033u);
        a = ((int(id) >= int(c) ? id : a) - b);
      } }
    } }
    a ^= ((b % (1555527860u | 2)) - 3732616913u);
    break;
  }
  }
  b ^= c;
  [branch] if ((~id) < min(a, b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b += uint(max(int((firstbithigh(uniforms[2].z))), int(3123111565u)));
  array[(a << (a & 31)) & 3] = (a & min(c, 4125838025u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(d - 141733989u) & 3] = v;
  [branch] if (texels.Load(int3(v & 7, a & 7, 0)).z < (firstbithigh(a))) {
    [branch] if ((id & 7) < 6) {
      u += (reversebits(uniforms[uniforms[2].z & 3].w));
      d += array[(a / (89320910u | 1)) & 3];
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = (array[b & 3] % (72682603u | 2));
        u += (countbits((u & 42230448u)));
      } }
    } else {
      [forcecase] switch ((v + a) & 7) {
      case 0: {
        u += (uniforms[u & 3].w + uint(min(int(u), int(v))));
        break;
      }
      default: {
        a = uint(int(image.SampleLevel(nearest, (float2((a << (1899177878u & 31)) & 7, min(b, a) & 7) + 0.5) / 8.0, 0).z));
        break;
      }
      case 6: {
        b += min(uniforms[d & 3].w, (uniforms[1].z & u));
        break;
      }
      }
      [branch] if (((v >> (3277480716u & 31)) & 3) != ((v * v) & 3)) {
        d ^= (array[a & 3] - (id ^ 1997004294u));
        b += (uint(max(int(c), int(1179826359u))) - 2147483648u);
      } else {
        { uint t = a; a = c; c = t; }
        [branch] if (int(uint(int(u) >> (v & 31))) >= int(uint(max(int(u), int(u))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = c; c = t; }
      }
    }
    { uint t = c; c = b; b = t; }
    [branch] if ((c & 3) != (uint(max(int(id), int(uniforms[2].z))) & 3)) {
      array[(a ^ d) & 3] = (firstbithigh(uint(int(id) >> (d & 31))));
    }
  } else {
    [branch] if (int(uint(min(int(a), int(id)))) >= int(d)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u = i0;
      } }
      a ^= uint(int(a) >> (array[b & 3] & 31));
    } else {
      [branch] if ((c & b) < (uint(abs(int(uniforms[0].z))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v ^= ((u - v) * 0u);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= (int(uint(int(image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).y))) < int((d << (4294967280u & 31))) ? b : uint(min(int(u), int(807835459u))));
        u += min((i0 * v), (u % (2580873852u | 2)));
        b ^= uint(int(image.SampleLevel(nearest, (float2((b | 32u) & 7, (reversebits(c)) & 7) + 0.5) / 8.0, 0).z));
      } }
      u += u;
    }
    [branch] if (((d < id ? id : b) & 3) != ((id / (d | 1)) & 3)) {
      c += a;
      [branch] if ((((v / (c | 1)) ^ array[d & 3]) & 1) == 0) {
        { uint t = c; c = d; d = t; }
        c = array[uint(int(c) >> (4000831998u & 31)) & 3];
      } else {
        b = array[u & 3];
        b = (int(a) >= int((-d)) ? (u * 727478410u) : (id % (250887949u | 2)));
        [branch] if (int((d % (974891129u | 2))) >= int(c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= ((u - 3u) << ((u / (u | 1)) & 31));
      }
    } else {
      a ^= ((uniforms[0].z & 16u) & id);
      a ^= (uint(min(int(id), int(3322184748u))) ^ 2946984496u);
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (i1 >= uint(int(c) >> (a & 31))) { continue; }
        [branch] if (((id + 4272668381u) & 3) != (a & 3)) { v = (countbits(min(i1, 16777215u))); continue; }
      } }
      [branch] if (max(a, 751972251u) < uint(min(int(uniforms[1].z), int(i0)))) { v += u; break; }
      [branch] if ((uint(max(int(b), int(496124597u))) & 3) != ((c | id) & 3)) { u = i0; continue; }
      v ^= uint(max(int((~u)), int(1215773032u)));
    } }
    u += uniforms[uint(int(uniforms[0].z) >> (5u & 31)) & 3].w;
  }
  u += ((uniforms[0].z ^ uniforms[2].z) | u);
  [branch] if (int(uniforms[3].z) >= int((u ^ u))) {
    [branch] if (int(uniforms[u & 3].w) < int(uint(max(int(c), int(id))))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c ^= ((uint(abs(int(d)))) & (uint(abs(int(v)))));
      } }
      [branch] if (array[c & 3] < uint(max(int(a), int(16u)))) {
        array[d & 3] = ((int(u) < int(b) ? uniforms[3].z : v) & 1297172520u);
        b = uint(min(int(max(b, uniforms[3].z)), int(3156616653u)));
      } else {
        u += (firstbitlow((uniforms[0].z & 3u)));
        u += (firstbitlow(uint(max(int(v), int(uniforms[0].z)))));
        b += (countbits((int(c) < int(b) ? id : c)));
        b = a;
      }
      [branch] if ((c & 3) != (b & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d ^= min((b / (7u | 1)), 2u);
      } }
    } else {
      [branch] if ((id & 7) < 5) {
        c += ((c % (3445718066u | 2)) | (c ^ a));
        [branch] if ((((d ^ b) & 1) == 0 ? a : a) >= (c & uniforms[3].z)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      u += (uint(max(int(u), int(uniforms[2].z))) - uint(min(int(u), int(2u))));
      [branch] if (uniforms[2].z < (v << (2793831598u & 31))) {
        v = ((-u) & 3895442836u);
        array[(~id) & 3] = array[(id & uniforms[0].z) & 3];
      } else {
        a = texels.Load(int3(array[c & 3] & 7, id & 7, 0)).y;
        b += ((b * uniforms[2].z) >> (2338120786u & 31));
        b = b;
        d = ((u - id) << (5u & 31));
      }
    }
    { uint t = d; d = c; c = t; }
    u = uint(max(int((~v)), int(min(v, uniforms[2].z))));
    array[(a | b) & 3] = id;
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch (uint(max(int(v), int(uniforms[0].z))) & 7) {
      case 6:
      case 5: {
        v = (uniforms[1].z / (uint(min(int(uniforms[3].z), int(16777215u))) | 1));
        { uint t = d; d = c; c = t; }
        break;
      }
      case 7: {
        [branch] if ((((firstbitlow(i0)) ^ (firstbithigh(v))) & 1) == 0) { break; }
        break;
      }
      case 4: {
        [branch] if (v >= (v / (v | 1))) { { uint t = d; d = c; c = t; } break; }
        a = b;
        break;
      }
      case 0: {
        b ^= uint(min(int((firstbitlow(b))), int((d + 3119045181u))));
        [branch] if (((firstbithigh(c)) & 3) != ((b - 65535u) & 3)) { a += uint(max(int((b << (b & 31))), int((~d)))); break; }
        break;
      }
      }
      b = (a + 3398395512u);
      [forcecase] switch (uint(min(int(v), int(1994963546u))) & 7) {
      default: {
        { uint t = b; b = a; a = t; }
        [branch] if ((id & 7) < 2) { break; }
        break;
      }
      case 6: {
        u = uint(max(int((-v)), int(v)));
        break;
      }
      case 2: {
        [branch] if (i0 < max(d, 31u)) { break; }
        b ^= uint(int((v - b)) >> (a & 31));
        break;
      }
      case 0: {
        c ^= uint(int(image.SampleLevel(nearest, (float2((a & a) & 7, d & 7) + 0.5) / 8.0, 0).z));
        break;
      }
      }
      u += ((u % (v | 2)) - (i0 >> (834532344u & 31)));
    } }
  }
  c = ((d / (id | 1)) * (uniforms[3].z * c));
  u += (firstbitlow((u ^ 4137157712u)));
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
    output.values = (output.values ^ change.yzwx) + i * 78;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}

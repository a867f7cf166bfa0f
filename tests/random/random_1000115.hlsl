cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (id ^ (b - 65535u));
  a += a;
  v ^= uint(max(int(uniforms[0].z), int((u + u))));
  c += min(a, (uint(abs(int(uniforms[0].z)))));
  array[texels.Load(int3(d & 7, c & 7, 0)).x & 3] = ((b >> (d & 31)) | uint(max(int(d), int(b))));
  [forcecase] switch (a & 7) {
  case 6:
  case 3:
  case 4: {
    a ^= ((id ^ 430687211u) << ((((d ^ id) & 1) == 0 ? d : d) & 31));
    v ^= (uint(int(image.SampleLevel(nearest, (float2(u & 7, u & 7) + 0.5) / 8.0, 0).w)) ^ 2222661689u);
    break;
  }
  case 7: {
    b = b;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((uniforms[1].z - v) ^ (uniforms[0].z % (uniforms[2].z | 2))) & 1) == 0) { array[uint(int(d) >> (2269922917u & 31)) & 3] = u; break; }
      [branch] if ((i0 >> (2147483647u & 31)) >= i0) { u = (countbits((u << (4294967295u & 31)))); break; }
      d += u;
    } }
    break;
  }
  default: {
    [branch] if ((a & 3) != (a & 3)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b = ((uint(abs(int(c)))) & id);
        b ^= uniforms[array[b & 3] & 3].w;
        d += array[max(c, id) & 3];
        v ^= uint(max(int((i0 << (i0 & 31))), int(uint(min(int(uniforms[1].z), int(u))))));
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d ^= (((c ^ 2621118904u) & 3) != (b & 3) ? (uint(abs(int(c)))) : (c + 641u));
        c = (uint(max(int(u), int(c))) | (((b ^ uniforms[0].z) & 1) == 0 ? b : c));
        a += (texels.Load(int3(a & 7, c & 7, 0)).x | (-c));
        d = (firstbithigh(min(a, 978873999u)));
      } }
      array[(b - 1494970633u) & 3] = ((c - v) - 1238759595u);
    } else {
      c += (b % (4294967295u | 2));
      u += ((uniforms[1].z ^ 5u) | (v ^ 976342234u));
      d = (max(a, 0u) + 0u);
      [branch] if (((a & a) & 3) != ((b + 2882325099u) & 3)) {
        c += c;
        array[c & 3] = (uint(int(a) >> (id & 31)) >> (954180749u & 31));
      } else {
        u += ((u & 3) != ((countbits(u)) & 3) ? (u >> (u & 31)) : min(u, 2636671280u));
        { uint t = d; d = b; b = t; }
        [branch] if (int(max(d, v)) >= int(d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a ^= ((b << (31u & 31)) - (v / (2328175498u | 1)));
      }
    }
    d = uint(int(image.SampleLevel(nearest, (float2(uint(int(d) >> (b & 31)) & 7, texels.Load(int3(b & 7, id & 7, 0)).y & 7) + 0.5) / 8.0, 0).z));
    break;
  }
  case 5: {
    [branch] if ((((b & 3) != (v & 3) ? v : c) & 3) != ((-u) & 3)) {
      a = ((a >> (id & 31)) >> ((b + 1382927129u) & 31));
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 5) {
      [branch] if (int((c << (a & 31))) < int((id << (uniforms[2].z & 31)))) { break; }
      [branch] if ((uniforms[c & 3].w & 3) != ((a >= d ? i0 : c) & 3)) { a = d; break; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[b & 3] = (uint(int(image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).x)) ^ 2453403557u);
        d ^= ((i1 * u) | (a >= i1 ? c : c));
        [branch] if (b >= uint(max(int(id), int(id)))) { continue; }
      } }
    }
    v ^= uint(int((firstbithigh(u))) >> (3453241050u & 31));
    [forcecase] switch ((((d ^ b) & 1) == 0 ? a : d) & 7) {
    default:
    case 0: {
      a ^= uniforms[(a >> (c & 31)) & 3].w;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((uint(min(int(d), int(id))) & 3) != ((d << (id & 31)) & 3)) { b = uint(max(int(u), int(16777215u))); continue; }
        [branch] if (int((v & 65u)) >= int(v)) { break; }
        c += ((countbits(d)) & max(b, i0));
      } }
      break;
    }
    case 2: {
      { uint t = d; d = c; c = t; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b ^= uint(int(image.SampleLevel(nearest, (float2((c % (0u | 2)) & 7, a & 7) + 0.5) / 8.0, 0).z));
      } }
      break;
    }
    case 3: {
      v = (uniforms[0].z << ((u << (3159190667u & 31)) & 31));
      break;
    }
    case 1: {
      [branch] if (int((-uniforms[3].z)) >= int(uniforms[i0 & 3].w)) {
        a = (firstbithigh((~uniforms[0].z)));
        b = (-array[b & 3]);
      } else {
        a ^= (reversebits((countbits(uniforms[2].z))));
        u ^= ((uniforms[2].z * 16777215u) ^ 2347571597u);
        [branch] if (int(uniforms[u & 3].w) < int(v)) { break; }
      }
      break;
    }
    }
    [branch] if (((uint(max(int(d), int(a))) ^ min(a, b)) & 1) == 0) { continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (uniforms[c & 3].w < (a ^ 89619676u)) {
    array[(reversebits(d)) & 3] = ((firstbitlow(d)) - uint(max(int(d), int(48794435u))));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v = u;
      d = (countbits((uint(abs(int(b))))));
    } }
  }
  [forcecase] switch ((d & a) & 7) {
  case 2: {
    [branch] if ((uniforms[1].z + id) < uint(min(int(b), int(id)))) { a += max(uint(max(int(c), int(4294967280u))), d); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((b + 3199528802u) < (countbits(id))) {
      u ^= ((v >= u ? v : u) * 2269177651u);
      u ^= min((v + 4294967295u), 16777215u);
      u = ((uniforms[2].z - 0u) + uniforms[uniforms[1].z & 3].w);
    }
    break;
  }
  case 1: {
    a = ((c | c) | 1843185611u);
    a += uint(max(int(min(id, a)), int(uint(int(b) >> (3u & 31)))));
    break;
  }
  case 0: {
    [branch] if ((id & 7) < 1) {
      [forcecase] switch (v & 7) {
      case 5: {
        v += uniforms[3].z;
        break;
      }
      case 1: {
        a += ((c & d) % ((d % (u | 2)) | 2));
        break;
      }
      case 2:
      case 6: {
        d += (texels.Load(int3(b & 7, v & 7, 0)).x >> (d & 31));
        break;
      }
      default: {
        a ^= ((firstbithigh(b)) + 4294967280u);
        u ^= min(uint(int(uniforms[3].z) >> (uniforms[0].z & 31)), uniforms[v & 3].w);
        break;
      }
      case 7: {
        c ^= uint(max(int(b), int(2147483647u)));
        { uint t = a; a = b; b = t; }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = c; c = b; b = t; }
        [branch] if (int(array[c & 3]) >= int((v / (b | 1)))) { break; }
      } }
    }
    break;
  }
  }
  [branch] if (((array[a & 3] ^ uint(int(uniforms[3].z) >> (d & 31))) & 1) == 0) {
    a ^= uint(max(int((a | d)), int(uniforms[u & 3].w)));
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (uint(max(int(u), int(2453669730u))) >= (i1 >= v ? u : i1)) { v += uint(min(int((v << (v & 31))), int((countbits(i1))))); continue; }
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a = b;
        [branch] if (int((reversebits(b))) >= int(max(c, a))) { c ^= (-c); continue; }
        u += (uint(int(u) >> (uniforms[1].z & 31)) | (u | 2770949057u));
        c ^= (int(id) < int((a % (id | 2))) ? d : (i0 ^ c));
      } }
      u = uniforms[1].z;
      [branch] if (int(d) < int(a)) {
        [branch] if ((c * c) < a) { array[uint(max(int(c), int(b))) & 3] = (max(a, 0u) + 7u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    d ^= ((d << (2147483647u & 31)) % (16777215u | 2));
  }
  v += (-(u % (u | 2)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        array[(i2 << (a & 31)) & 3] = texels.Load(int3(uint(int(c) >> (146532333u & 31)) & 7, texels.Load(int3(id & 7, c & 7, 0)).w & 7, 0)).z;
        b = (uint(int(b) >> (b & 31)) >> (uint(max(int(id), int(i1))) & 31));
        array[(uniforms[3].z < d ? b : i2) & 3] = (array[a & 3] - array[b & 3]);
        d ^= ((reversebits(uniforms[2].z)) / (985009892u | 1));
      } }
      b += id;
    } }
  } }
  array[(u >= id ? a : id) & 3] = ((id / (v | 1)) / (3190280612u | 1));
  d += a;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      a = ((id >> (2147483647u & 31)) >> (uint(int(i0) >> (255u & 31)) & 31));
      [forcecase] switch ((v + id) & 7) {
      case 6:
      case 7: {
        b += ((a % (d | 2)) + 1123629728u);
        b ^= c;
        break;
      }
      case 1: {
        { uint t = a; a = b; b = t; }
        [branch] if (int((firstbitlow(uniforms[1].z))) < int(i1)) { u = v; break; }
        break;
      }
      case 2: {
        [branch] if (int((a << (id & 31))) < int((d & id))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      v ^= ((u < u ? u : i1) | (i1 + i1));
    } }
    u += ((i0 + u) & ((v & 3) != (uniforms[1].z & 3) ? i0 : uniforms[2].z));
  } }
  [branch] if ((b + a) >= (firstbitlow(u))) { c += ((id & 7) < 3 ? (v % (b | 2)) : uint(min(int(a), int(c)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v = uint(max(int((uniforms[3].z / (64u | 1))), int(641u)));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((max(a, id) ^ b) & 1) == 0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b ^= v;
        array[(a << (1899177878u & 31)) & 3] = min(uint(max(int(uniforms[2].z), int(c))), a);
        [branch] if (int((u & 4294967295u)) >= int(((id & 7) < 4 ? d : b))) { break; }
      } }
      b = c;
    } else {
      [forcecase] switch (uint(min(int(v), int(7u))) & 7) {
      default: {
        b += (uint(max(int(c), int(1179826359u))) - 2147483648u);
        c ^= id;
        break;
      }
      case 6:
      case 4: {
        u += uint(int(min(v, i0)) >> (uint(max(int(u), int(u))) & 31));
        break;
      }
      case 2: {
        { uint t = d; d = c; c = t; }
        break;
      }
      }
    }
    { uint t = c; c = b; b = t; }
    [branch] if ((c & 3) != (uint(max(int(id), int(u))) & 3)) {
      [forcecase] switch ((i0 | 3141175998u) & 7) {
      case 5: {
        [branch] if (((v + 3u) & 3) != (uniforms[i0 & 3].w & 3)) { u ^= (min(v, 631498185u) < u ? (v & u) : (v ^ i0)); break; }
        break;
      }
      case 3: {
        array[c & 3] = ((b & d) ^ 2706957696u);
        v = ((i0 + u) - (v & v));
        break;
      }
      case 7: {
        c = uint(min(int(uint(min(int(id), int(b)))), int(2815600015u)));
        break;
      }
      }
      [forcecase] switch (v & 7) {
      case 4: {
        [branch] if ((((u ^ uniforms[1].z) ^ uint(min(int(u), int(v)))) & 1) == 0) { b += min((c * c), a); break; }
        break;
      }
      case 5: {
        [branch] if (uniforms[1].z < (countbits(v))) { u += (uint(int(image.SampleLevel(nearest, (float2(v & 7, i0 & 7) + 0.5) / 8.0, 0).z)) | 255u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += max(min(v, i0), (uniforms[0].z * v));
        break;
      }
      case 6: {
        u += ((uniforms[3].z ^ v) / ((countbits(u)) | 1));
        break;
      }
      }
      a += ((b << (2u & 31)) % ((b + 2147483648u) | 2));
      [branch] if (int((~c)) >= int(max(b, d))) {
        u ^= (~uniforms[0].z);
        [branch] if ((uniforms[3].z << (uniforms[1].z & 31)) < texels.Load(int3(uniforms[2].z & 7, i0 & 7, 0)).w) { continue; }
        d = c;
        d = (uint(abs(int((id - b)))));
      } else {
        array[(b / (id | 1)) & 3] = ((id >> (2381041579u & 31)) + 4294967280u);
        c ^= (min(a, 3815202093u) * uint(int(image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).z)));
      }
    }
    u ^= uniforms[2].z;
  } }
  [branch] if (((uniforms[v & 3].w ^ (uint(abs(int(uniforms[0].z))))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((max(id, 3089038155u) ^ (a + 751972251u)) & 1) == 0) { c = a; break; }
    } }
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
    output.values = (output.values ^ change.yzwx) + i * 5;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
